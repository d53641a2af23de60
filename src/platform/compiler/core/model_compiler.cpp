/*
 * Turns model text and optional data text into a checked ParsedModel. The model is parsed first,
 * because its tuple declarations yield the schema with which the data parser reads named tuples.
 * The analyzer then takes the syntax, the data and both source texts, and its run gives the AST,
 * the data mapping and the warnings.
 */
#include "platform/compiler/core/model_compiler.hpp"

#include <unordered_map>

#include "platform/compiler/core/mod_parser.hpp"
#include "platform/compiler/core/model_analyzer.hpp"
#include "shared_types/large_stack.hpp"

namespace zelmar::platform {

DatSchema dat_schema_of(const mod::ModSyntax& syntax) {
  using mod::Decl;
  using mod::TypeRef;
  DatSchema schema;
  // Declared names whose values or elements are tuples, by tuple type.
  std::unordered_map<std::string, std::string> set_elem_type;
  // One pass in declaration order: a set, parameter or field is linked to a tuple type only if
  // that type was declared above it.
  for (const Decl& d : syntax.decls) {
    switch (d.kind) {
      case Decl::Kind::TupleType: {
        std::vector<DatTupleField> fields;
        for (const mod::TupleField& f : d.fields) {
          std::string tt;
          if (f.type.base == TypeRef::Base::Named && schema.tuple_types.count(f.type.name))
            tt = f.type.name;
          // An empty type name marks a field that is not itself a tuple.
          fields.push_back(DatTupleField{f.name, tt});
        }
        schema.tuple_types.emplace(d.name, std::move(fields));
        break;
      }
      case Decl::Kind::Set:
        if (d.type.base == TypeRef::Base::Named && schema.tuple_types.count(d.type.name)) {
          schema.value_tuple_type.emplace(d.name, d.type.name);
          set_elem_type.emplace(d.name, d.type.name);
        }
        break;
      case Decl::Kind::Param: {
        if (d.type.base == TypeRef::Base::Named && schema.tuple_types.count(d.type.name))
          schema.value_tuple_type.emplace(d.name, d.type.name);
        // One entry per dimension, empty where the key is no tuple, so positions match the
        // subscripts: dimensions Arcs and 1..3, with Arcs a set of tuple type Arc, give {"Arc",
        // ""}.
        std::vector<std::string> keys;
        bool any = false;
        for (const mod::DimSpec& dim : d.dims) {
          std::string tt;
          if (dim.domain.kind == mod::Domain::Kind::Named) {
            auto it = set_elem_type.find(dim.domain.name);
            if (it != set_elem_type.end()) tt = it->second;
          }
          any = any || !tt.empty();
          keys.push_back(tt);
        }
        // With plain keys throughout, the parameter gets no entry at all.
        if (any) schema.key_tuple_types.emplace(d.name, std::move(keys));
        break;
      }
      default:
        break;
    }
  }
  return schema;
}

namespace {

// parse_model's work, on the calling thread's stack.
ParsedModel parse_here(std::string_view model_text,
                       const std::optional<std::string_view>& data_text, const ModelLimits& limits,
                       const SourceNames& names) {
  mod::ModSyntax syntax = mod::parse_model_syntax(model_text, limits, names.model);
  DatSchema schema = dat_schema_of(syntax);
  // Without data text the mapping stays empty; data_text.has_value() lets the analyzer tell this
  // from a data file that is empty.
  DatDocument data{Value::dict(), {}};
  SourceText data_source{{}, names.data};
  if (data_text) {
    data = parse_dat_document(*data_text, &schema, names.data);
    data_source.text = *data_text;
  }
  mod::AnalyzedModel m = mod::ModelAnalyzer(SourceText{model_text, names.model}, syntax,
                                            data_source, data, data_text.has_value(), limits)
                             .run();
  return ParsedModel{m.ast, m.data_dict, std::move(m.warnings)};
}

}  // namespace

ParsedModel parse_model(std::string_view model_text,
                        const std::optional<std::string_view>& data_text, const ModelLimits& limits,
                        const SourceNames& names) {
  // Checking and lowering recurse over expression trees as high as the depth limit allows.
  return with_large_stack([&] { return parse_here(model_text, data_text, limits, names); });
}

}  // namespace zelmar::platform
