// The three configuration sources in their fixed order. The first one that parses and
// yields a valid preset wins; the others are passed over without a word (the report,
// when asked for, records why).
#include <pugixml.hpp>

#include <utility>

#include "app/configuration.h"
#include "app/configuration_report.h"
#include "system/file.h"

namespace n_pov {

namespace {

std::wstring Widen(const char* ascii) {
  std::wstring text;
  for (; *ascii; ++ascii) text.push_back(static_cast<unsigned char>(*ascii));
  return text;
}

std::wstring LoadErrorText(const pugi::xml_parse_result& result) {
  switch (result.status) {
    case pugi::status_file_not_found:
    case pugi::status_io_error:
    case pugi::status_out_of_memory: return L"could not be read: " + Widen(result.description());
    default:
      return L"is not well-formed XML: " + Widen(result.description()) + L" at character " +
             std::to_wstring(result.offset);
  }
}

class t_SourceWalker {
 public:
  t_SourceWalker(Configuration& configuration, t_ConfigurationReport* report)
      : configuration_(configuration), report_(report) {}

  // One attempt on whatever the document object has just loaded.
  bool Accept(t_SourceKind kind, const std::wstring& location,
              const pugi::xml_parse_result& result) {
    t_SourceAttempt attempt;
    attempt.kind = kind;
    attempt.location = location;
    attempt.parsed = static_cast<bool>(result);
    Configuration candidate;
    bool accepted = false;
    if (attempt.parsed) {
      accepted = ReadConfiguration(document_, candidate, report_ ? &attempt.document : nullptr);
    } else {
      attempt.loadError = LoadErrorText(result);
    }
    if (report_) report_->attempts.push_back(std::move(attempt));
    if (accepted) configuration_ = std::move(candidate);
    return accepted;
  }

  pugi::xml_document& Document() { return document_; }

 private:
  pugi::xml_document document_;  // one object for all attempts; each load drops the last
  Configuration& configuration_;
  t_ConfigurationReport* report_;
};

}  // namespace

bool LoadConfigurationFrom(const t_ConfigurationSources& sources, Configuration& configuration,
                           t_ConfigurationReport* report) {
  if (report) report->attempts.clear();
  t_SourceWalker walker(configuration, report);
  pugi::xml_document& document = walker.Document();

  // The last configuration argument wins, so walk backwards; the first is the program.
  for (std::size_t i = sources.arguments.size(); i-- > 1;) {
    const std::wstring& argument = sources.arguments[i];
    if (!n_system::HasExtension(argument, L"XML")) continue;
    if (walker.Accept(t_SourceKind::kArgument, argument, document.load_file(argument.c_str()))) {
      return true;
    }
  }

  if (!sources.besideProgram.empty() &&
      walker.Accept(t_SourceKind::kBesideProgram, sources.besideProgram,
                    document.load_file(sources.besideProgram.c_str()))) {
    return true;
  }

  if (sources.embeddedBegin && sources.embeddedEnd >= sources.embeddedBegin) {
    const std::size_t size = static_cast<std::size_t>(sources.embeddedEnd - sources.embeddedBegin);
    return walker.Accept(t_SourceKind::kEmbedded, L"embedded",
                         document.load_buffer(sources.embeddedBegin, size));
  }
  if (report) {
    t_SourceAttempt missing;
    missing.location = L"embedded";
    missing.loadError = L"the program carries no embedded configuration";
    report->attempts.push_back(std::move(missing));
  }
  return false;
}

std::wstring t_SourceAttempt::FailureText() const {
  if (!parsed) return loadError;
  return DocumentFaultText(document);
}

}  // namespace n_pov
