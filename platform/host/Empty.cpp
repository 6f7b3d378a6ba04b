// Placeholder translation unit for a host library that has no sources yet.
