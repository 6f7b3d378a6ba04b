// The build-time generator of the board's setup data: it runs the engine's
// own formset loader over the board's formsets, registered by their drivers
// on a simulated machine, and writes what the loader built as the blob's
// precompiled pages, controls, variables and formset records.
//
// The loader is started on a blob made of the board's base description and,
// for every formset, its formset record and one page of its first form, with
// a build length of 0: the loader then knows every formset (so their pages
// get the titles, parents and flags of known formsets) but finds every
// package changed and parses it.
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "BlobBuilder.h"
#include "BoardForms.h"

namespace blobtool {

// The blob the loader starts from.
BlobSpec StartingBlob(const BlobSpec &Base, const std::vector<boardforms::FormsetSpec> &Formsets);

// Parses the formsets on a machine of its own (there must be no current
// machine) and returns the blob's description. Throws BlobError when the
// engine cannot parse them or the result cannot be written.
BlobSpec GenerateBlob(const BlobSpec &Base, const std::vector<boardforms::FormsetSpec> &Formsets);

// x900blobgen generate DESCRIPTION -o OUT: the blob of the base description
// and the board's build-time formsets. Returns 0 done, 1 failed (the message
// on Err), 2 usage.
int RunBlobGenerator(const std::vector<std::string> &Args, std::ostream &Err);

}  // namespace blobtool
