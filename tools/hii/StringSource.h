// The string source file: string ids and their texts per language, compiled
// into one string package per language (docs/string-source-format.md).
//
//   // comment
//   #name-id 1
//   #language en-US "English"
//   #language fr-FR "Fran\u00E7ais"
//   #string STR_TITLE 3
//   en-US "KVT UEFI BIOS Utility"
//   fr-FR "Utilitaire du BIOS UEFI KVT"
//   #string STR_HELP
//   en-US "First line\n"
//         "second line"
#pragma once
#include <string>
#include <vector>

#include "StringPackage.h"

namespace hiitool {

struct StringName {
  std::string Name;  // a C identifier
  EFI_STRING_ID Id = 0;
  int Line = 0;  // of its #string directive
};

struct StringSource {
  // The declared languages in declaration order, each with its texts.
  std::vector<LanguageStrings> Languages;
  // Every #string in source order.
  std::vector<StringName> Names;
};

// Parses UTF-8 source text. File names the source in messages; every error is
// an Error whose message starts with "File:Line: ".
StringSource ParseStringSource(const std::string &Text, const std::string &File);

// Reads and parses the file at Path.
StringSource LoadStringSource(const std::string &Path);

// Throws Error naming file and line for every string that has no text in
// Language (one message, one line per string).
void RequireLanguage(const StringSource &Source, const std::string &Language, const std::string &File);

// A C++ header with one constexpr EFI_STRING_ID per #string, in a namespace
// when Namespace is not empty.
std::string StringIdHeader(const StringSource &Source, const std::string &SourceName, const std::string &Namespace);

}  // namespace hiitool
