// One parsed configuration document into a Configuration.
#include <pugixml.hpp>

#include "app/configuration.h"
#include "app/configuration_report.h"

namespace n_pov {

bool ReadConfiguration(const pugi::xml_document& document, Configuration& configuration,
                       t_DocumentReport* report) {
  t_DocumentReport local;
  // Without a caller's report, the counts go to a local, so one code path serves both cases.
  // Dropped presets are listed only when the caller passed a report.
  t_DocumentReport& out = report ? *report : local;
  out = t_DocumentReport();

  // A missing root is an empty node whose children and attributes are empty. The loop below then
  // finds nothing, and the fault becomes kNoRoot.
  const pugi::xml_node root = document.child(L"kivo_encoder");
  // "1" and "10" switch logging on; "true" does not.
  configuration.logging = root.attribute(L"logging").value()[0] == L'1';

  const pugi::xml_node presets = root.child(L"presets");
  for (pugi::xml_node element = presets.child(L"preset"); element;
       element = element.next_sibling(L"preset"), ++out.presetElements) {
    // Each preset is built in place on its defaults and popped on a fault. The kept presets
    // therefore stay in document order, after whatever the configuration already held.
    configuration.presets.emplace_back();
    const t_PresetFault fault = ReadPresetChecked(element, configuration.presets.back());
    if (fault == t_PresetFault::kNone) continue;
    configuration.presets.pop_back();
    if (report) {
      out.dropped.push_back({out.presetElements, element.attribute(L"name").value(), fault});
    }
  }

  // Faults are tested from the outermost absent element inward, so the first missing element is
  // the one named.
  if (!configuration.presets.empty()) {
    out.fault = t_DocumentFault::kNone;
  } else if (!root) {
    out.fault = t_DocumentFault::kNoRoot;
  } else if (!presets) {
    out.fault = t_DocumentFault::kNoPresetsElement;
  } else if (out.presetElements == 0) {
    out.fault = t_DocumentFault::kNoPresetElement;
  } else {
    out.fault = t_DocumentFault::kAllDropped;
  }
  return !configuration.presets.empty();
}

bool ReadConfiguration(const pugi::xml_document& document, Configuration& configuration) {
  return ReadConfiguration(document, configuration, nullptr);
}

std::wstring DocumentFaultText(const t_DocumentReport& report) {
  switch (report.fault) {
    case t_DocumentFault::kNone: return L"";
    case t_DocumentFault::kNoRoot: return L"the document has no kivo_encoder root element";
    case t_DocumentFault::kNoPresetsElement: return L"kivo_encoder has no presets element";
    case t_DocumentFault::kNoPresetElement: return L"presets holds no preset element";
    case t_DocumentFault::kAllDropped:
      return report.presetElements == 1
                 ? L"its only preset was dropped"
                 : L"all " + std::to_wstring(report.presetElements) + L" presets were dropped";
  }
  return L"";
}

}  // namespace n_pov
