/*
 * Prints a tab-separated table of the parameters, a header and then one row each, from a freshly
 * built SamplerParams, so no saved state or option affects it.
 */
#include <iostream>

#include "commands.h"
#include "instrument/sampler_params.h"
#include "number_text.h"

namespace zelvo::cli {

using instrument::SamplerParams;

namespace {

const char* kind_name(params::ParamKind kind) {
  switch (kind) {
    case params::ParamKind::Float:
      return "float";
    case params::ParamKind::Bool:
      return "bool";
    case params::ParamKind::Enum:
      return "enum";
  }
  // Reached only by a value outside the three kinds. With no default case, compilers can warn when
  // a new enumerator is not handled above.
  return "";
}

}  // namespace

int run_params(const std::vector<std::string>& args) {
  if (!args.empty()) return usage_error("params takes no arguments");
  SamplerParams params;
  std::cout
      << "index\tid\tnumeric_id\tname\tkind\tmin\tmax\tdefault\tdefault_normalized\tdefault_text\n";
  // The index is the position in all(), so reordering that list changes this column.
  int index = 0;
  for (const params::Param* p : params.all()) {
    std::cout << index++ << '\t' << p->id() << '\t' << p->numeric_id() << '\t' << p->name() << '\t'
              << kind_name(p->kind()) << '\t' << shortest_text(p->min_plain()) << '\t'
              << shortest_text(p->max_plain()) << '\t' << shortest_text(p->default_plain()) << '\t'
              << shortest_text(p->default_normalized()) << '\t'
              << p->plain_to_text(p->default_plain(), true) << '\n';
  }
  return 0;
}

}  // namespace zelvo::cli
