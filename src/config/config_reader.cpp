// The reader runs RapidJSON's iterative (non-recursive) SAX parser over the
// text and fills the records directly from its events. Each record is
// described once by a table of its fields (name, kind, where it lives), so
// the rules for required, optional, unknown and duplicated keys, for records
// written as arrays and for the error texts live in one place. The handler
// keeps its own small stack of open records and lists; values of unknown
// keys are skipped with a depth counter, so neither RapidJSON nor the
// handler recurses, however deep the text nests.
//
// Positions: line and column are 1-based; the column counts bytes of the
// UTF-8 text from the start of the line (as every position in the program
// does), and only U+000A ends a line. A record-level error (missing, duplicate, wrong type, wrong
// length) is placed on the last character of the token that raised it: the
// closing quote of a key or string, the last digit of a number, the bracket
// or brace itself. A syntax error is placed on the character the parser
// could not accept, or one past the last character at the end of the text.
#include "config/config_reader.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <span>
#include <vector>

#include <rapidjson/error/error.h>
#include <rapidjson/reader.h>

#include "text/unicode_text.h"

namespace tavrin {

std::string ConfigError::message() const {
  return description + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

namespace {

// ---------------------------------------------------------------------------
// Record descriptions

enum class Kind {
  kString,
  kOptionalString,  // absent means ""
  kBool,
  kUsize,  // unsigned 64-bit, named "usize" in messages
  kU64,    // unsigned 64-bit, named "u64" in messages
  kStringList,
  kPairList,
  kRecord,
};

struct RecordSchema;

struct FieldSchema {
  std::string_view name;
  Kind kind;
  void* (*member)(void* record);          // address of the field
  const RecordSchema* record = nullptr;  // kRecord only
};

struct RecordSchema {
  std::string_view name;
  std::span<const FieldSchema> fields;  // in the order of the file format
};

template <typename T>
struct MemberTraits;
template <typename C, typename T>
struct MemberTraits<T C::*> {
  using Owner = C;
  using Type = T;
};

template <auto M>
void* member_at(void* record) {
  using Owner = typename MemberTraits<decltype(M)>::Owner;
  return &(static_cast<Owner*>(record)->*M);
}

// The kind follows from the member's type; unsigned fields and the optional
// strings say which of the two spellings they need.
template <auto M>
constexpr FieldSchema field(std::string_view name) {
  using T = typename MemberTraits<decltype(M)>::Type;
  if constexpr (std::is_same_v<T, std::string>) {
    return {name, Kind::kString, &member_at<M>};
  } else if constexpr (std::is_same_v<T, bool>) {
    return {name, Kind::kBool, &member_at<M>};
  } else if constexpr (std::is_same_v<T, std::uint64_t>) {
    return {name, Kind::kUsize, &member_at<M>};
  } else if constexpr (std::is_same_v<T, StringList>) {
    return {name, Kind::kStringList, &member_at<M>};
  } else {
    static_assert(std::is_same_v<T, PairList>, "records use record_field");
    return {name, Kind::kPairList, &member_at<M>};
  }
}

template <auto M>
constexpr FieldSchema record_field(std::string_view name, const RecordSchema& record) {
  static_assert(std::is_class_v<typename MemberTraits<decltype(M)>::Type>);
  return {name, Kind::kRecord, &member_at<M>, &record};
}

template <auto M>
constexpr FieldSchema u64_field(std::string_view name) {
  static_assert(std::is_same_v<typename MemberTraits<decltype(M)>::Type, std::uint64_t>);
  return {name, Kind::kU64, &member_at<M>};
}

template <auto M>
constexpr FieldSchema optional_string_field(std::string_view name) {
  static_assert(std::is_same_v<typename MemberTraits<decltype(M)>::Type, std::string>);
  return {name, Kind::kOptionalString, &member_at<M>};
}

constexpr FieldSchema kPipelineFields[] = {
    field<&PipelineConfig::enabled_stages>("enabled_stages"),
    field<&PipelineConfig::spell_correction>("spell_correction"),
    field<&PipelineConfig::memory_enabled>("memory_enabled"),
    field<&PipelineConfig::show_diff>("show_diff"),
};
constexpr RecordSchema kPipelineConfigSchema{"PipelineConfig", kPipelineFields};

constexpr FieldSchema kFillerRemoverFields[] = {
    field<&FillerRemoverConfig::greeting_phrases>("greeting_phrases"),
    field<&FillerRemoverConfig::strip_greeting_addressee>("strip_greeting_addressee"),
    field<&FillerRemoverConfig::filler_openers>("filler_openers"),
    field<&FillerRemoverConfig::affirmation_phrases>("affirmation_phrases"),
    field<&FillerRemoverConfig::politeness_wrappers>("politeness_wrappers"),
    field<&FillerRemoverConfig::meta_commentary>("meta_commentary"),
    field<&FillerRemoverConfig::aggression_softeners>("aggression_softeners"),
};
constexpr RecordSchema kFillerRemoverConfigSchema{"FillerRemoverConfig", kFillerRemoverFields};

constexpr FieldSchema kPhraseShortenerFields[] = {
    field<&PhraseShortenerConfig::replacements>("replacements"),
};
constexpr RecordSchema kPhraseShortenerConfigSchema{"PhraseShortenerConfig", kPhraseShortenerFields};

constexpr FieldSchema kNlpCleanerFields[] = {
    field<&NlpCleanerConfig::redundant_relative_patterns>("redundant_relative_patterns"),
    field<&NlpCleanerConfig::expletive_constructions>("expletive_constructions"),
};
constexpr RecordSchema kNlpCleanerConfigSchema{"NlpCleanerConfig", kNlpCleanerFields};

constexpr FieldSchema kPairedAdjectiveFields[] = {
    field<&PairedAdjectiveRule::enabled>("enabled"),
    optional_string_field<&PairedAdjectiveRule::conjunction>("conjunction"),
    optional_string_field<&PairedAdjectiveRule::keep>("keep"),
    field<&PairedAdjectiveRule::common_pairs>("common_pairs"),
};
constexpr RecordSchema kPairedAdjectiveRuleSchema{"PairedAdjectiveRule", kPairedAdjectiveFields};

constexpr FieldSchema kPairedAdverbFields[] = {
    field<&PairedAdverbRule::enabled>("enabled"),
    optional_string_field<&PairedAdverbRule::conjunction>("conjunction"),
    optional_string_field<&PairedAdverbRule::keep>("keep"),
    field<&PairedAdverbRule::common_pairs>("common_pairs"),
};
constexpr RecordSchema kPairedAdverbRuleSchema{"PairedAdverbRule", kPairedAdverbFields};

constexpr FieldSchema kQuestionToImperativeFields[] = {
    field<&QuestionToImperative::enabled>("enabled"),
    field<&QuestionToImperative::patterns>("patterns"),
};
constexpr RecordSchema kQuestionToImperativeSchema{"QuestionToImperative", kQuestionToImperativeFields};

constexpr FieldSchema kRuleEngineFields[] = {
    record_field<&RuleEngineConfig::paired_adjective_rule>("paired_adjective_rule", kPairedAdjectiveRuleSchema),
    record_field<&RuleEngineConfig::paired_adverb_rule>("paired_adverb_rule", kPairedAdverbRuleSchema),
    field<&RuleEngineConfig::hedging_phrases>("hedging_phrases"),
    field<&RuleEngineConfig::meta_language_phrases>("meta_language_phrases"),
    record_field<&RuleEngineConfig::question_to_imperative>("question_to_imperative", kQuestionToImperativeSchema),
};
constexpr RecordSchema kRuleEngineConfigSchema{"RuleEngineConfig", kRuleEngineFields};

constexpr FieldSchema kContextStripperFields[] = {
    field<&ContextStripperConfig::personal_context_patterns>("personal_context_patterns"),
    field<&ContextStripperConfig::context_signal_words>("context_signal_words"),
    field<&ContextStripperConfig::keep_if_contains>("keep_if_contains"),
};
constexpr RecordSchema kContextStripperConfigSchema{"ContextStripperConfig", kContextStripperFields};

constexpr FieldSchema kTelegraphFields[] = {
    field<&TelegraphConfig::articles_to_remove>("articles_to_remove"),
    field<&TelegraphConfig::article_removal_enabled>("article_removal_enabled"),
    field<&TelegraphConfig::strip_greeting_name>("strip_greeting_name"),
    field<&TelegraphConfig::pronouns_to_remove>("pronouns_to_remove"),
    field<&TelegraphConfig::pronoun_removal_enabled>("pronoun_removal_enabled"),
    field<&TelegraphConfig::strip_and_plus_next_word>("strip_and_plus_next_word"),
    field<&TelegraphConfig::weak_adverbs>("weak_adverbs"),
    field<&TelegraphConfig::filler_pronouns_at_start>("filler_pronouns_at_start"),
    field<&TelegraphConfig::markdown_patterns>("markdown_patterns"),
    field<&TelegraphConfig::stopwords_extended>("stopwords_extended"),
};
constexpr RecordSchema kTelegraphConfigSchema{"TelegraphConfig", kTelegraphFields};

constexpr FieldSchema kSpellCorrectorFields[] = {
    field<&SpellCorrectorConfig::enabled>("enabled"),
    field<&SpellCorrectorConfig::skip_patterns>("skip_patterns"),
    field<&SpellCorrectorConfig::skip_tokens_shorter_than>("skip_tokens_shorter_than"),
    field<&SpellCorrectorConfig::technical_whitelist>("technical_whitelist"),
};
constexpr RecordSchema kSpellCorrectorConfigSchema{"SpellCorrectorConfig", kSpellCorrectorFields};

constexpr FieldSchema kWhitespaceCleanerFields[] = {
    field<&WhitespaceCleanerConfig::strip_leading_trailing>("strip_leading_trailing"),
    field<&WhitespaceCleanerConfig::collapse_multiple_spaces>("collapse_multiple_spaces"),
    field<&WhitespaceCleanerConfig::collapse_multiple_newlines>("collapse_multiple_newlines"),
    field<&WhitespaceCleanerConfig::max_consecutive_newlines>("max_consecutive_newlines"),
    field<&WhitespaceCleanerConfig::remove_trailing_spaces_per_line>("remove_trailing_spaces_per_line"),
};
constexpr RecordSchema kWhitespaceCleanerConfigSchema{"WhitespaceCleanerConfig", kWhitespaceCleanerFields};

constexpr FieldSchema kMemoryFields[] = {
    field<&MemoryConfig::enabled>("enabled"),
    field<&MemoryConfig::db_path>("db_path"),
    u64_field<&MemoryConfig::session_timeout_minutes>("session_timeout_minutes"),
    field<&MemoryConfig::max_context_entries>("max_context_entries"),
    field<&MemoryConfig::dedup_enabled>("dedup_enabled"),
    field<&MemoryConfig::context_keys>("context_keys"),
    field<&MemoryConfig::signal_phrases>("signal_phrases"),
};
constexpr RecordSchema kMemoryConfigSchema{"MemoryConfig", kMemoryFields};

constexpr FieldSchema kCodeGuardFields[] = {
    field<&CodeGuardConfig::block_patterns>("block_patterns"),
    field<&CodeGuardConfig::placeholder_prefix>("placeholder_prefix"),
    field<&CodeGuardConfig::placeholder_suffix>("placeholder_suffix"),
};
constexpr RecordSchema kCodeGuardConfigSchema{"CodeGuardConfig", kCodeGuardFields};

constexpr FieldSchema kConfigFields[] = {
    field<&Config::version>("version"),
    field<&Config::app_name>("app_name"),
    record_field<&Config::pipeline>("pipeline", kPipelineConfigSchema),
    record_field<&Config::filler_remover>("filler_remover", kFillerRemoverConfigSchema),
    record_field<&Config::phrase_shortener>("phrase_shortener", kPhraseShortenerConfigSchema),
    record_field<&Config::nlp_cleaner>("nlp_cleaner", kNlpCleanerConfigSchema),
    record_field<&Config::rule_engine>("rule_engine", kRuleEngineConfigSchema),
    record_field<&Config::context_stripper>("context_stripper", kContextStripperConfigSchema),
    record_field<&Config::telegraph>("telegraph", kTelegraphConfigSchema),
    record_field<&Config::spell_corrector>("spell_corrector", kSpellCorrectorConfigSchema),
    record_field<&Config::whitespace_cleaner>("whitespace_cleaner", kWhitespaceCleanerConfigSchema),
    record_field<&Config::memory>("memory", kMemoryConfigSchema),
    record_field<&Config::code_guard>("code_guard", kCodeGuardConfigSchema),
};
constexpr RecordSchema kConfigSchema{"Config", kConfigFields};

// The seen-set of a record is a bit mask.
static_assert(std::size(kConfigFields) <= 32);

// ---------------------------------------------------------------------------
// Texts of the messages

// A string as it appears in a message: in double quotes, with quotes,
// backslashes and control characters escaped, so that the message stays on
// one line whatever the file holds.
std::string quoted(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case '\0': out += "\\0"; continue;
      default: break;
    }
    unsigned code = 0;
    if (c < 0x20 || c == 0x7f) {
      code = c;
    } else if (c == 0xc2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(s[i + 1]) <= 0x9f) {
      code = static_cast<unsigned char>(s[++i]);  // C1 control, U+0080..U+009F
    } else {
      out += static_cast<char>(c);
      continue;
    }
    out += "\\u{";
    if (code >= 0x10) out += kHex[code >> 4];
    out += kHex[code & 0xf];
    out += '}';
  }
  out += '"';
  return out;
}

// A floating-point value in plain decimal notation with its shortest
// round-trip digits, always with a decimal point: 2 -> "2.0",
// 1e20 -> "100000000000000000000.0", 1.5e-7 -> "0.00000015".
std::string format_float(double d) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  if (ec != std::errc()) return "NaN";
  std::string_view sci(buf, static_cast<std::size_t>(end - buf));
  std::string out;
  if (!sci.empty() && sci.front() == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  const std::size_t e = sci.find('e');
  if (e == std::string_view::npos) return std::string(buf, end);  // inf
  std::string digits;
  for (char c : sci.substr(0, e)) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);
  // digits = d0 d1 d2 ..., value = d0.d1d2... * 10^exponent
  const int point = exponent + 1;  // digits before the decimal point
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out += digits;
    out.append(static_cast<std::size_t>(point) - digits.size(), '0');
    out += ".0";
  } else {
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

std::string expected_name(Kind kind, const RecordSchema* record) {
  switch (kind) {
    case Kind::kString:
    case Kind::kOptionalString: return "a string";
    case Kind::kBool: return "a boolean";
    case Kind::kUsize: return "usize";
    case Kind::kU64: return "u64";
    case Kind::kStringList:
    case Kind::kPairList: return "a sequence";
    case Kind::kRecord: return "struct " + std::string(record->name);
  }
  return {};
}

std::string record_length_name(const RecordSchema& record) {
  const std::size_t n = record.fields.size();
  return "struct " + std::string(record.name) + " with " + std::to_string(n) +
         (n == 1 ? " element" : " elements");
}

// ---------------------------------------------------------------------------
// Input

// A byte stream over the text for RapidJSON. Peek gives '\0' at the end,
// which is how RapidJSON recognises the end of its input; a NUL byte inside
// the text is caught by the check for trailing characters after parsing.
class TextStream {
 public:
  using Ch = char;
  explicit TextStream(std::string_view text) : text_(text) {}
  Ch Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  Ch Take() { return pos_ < text_.size() ? text_[pos_++] : '\0'; }
  std::size_t Tell() const { return pos_; }
  std::string_view text() const { return text_; }
  // Writing is only used by in-situ parsing, which the reader does not use.
  Ch* PutBegin() { return nullptr; }
  void Put(Ch) {}
  void Flush() {}
  std::size_t PutEnd(Ch*) { return 0; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

struct Position {
  std::size_t line = 1;
  std::size_t column = 1;
};

// The 1-based line and byte column of byte `index` (the text's size stands
// for the place just past its end).
Position position_of(std::string_view text, std::size_t index) {
  if (index > text.size()) index = text.size();
  Position p;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    if (text[i] == '\n') {
      ++p.line;
      line_start = i + 1;
    }
  }
  p.column = index - line_start + 1;
  return p;
}

// ---------------------------------------------------------------------------
// The event handler

class RecordReader : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, RecordReader> {
 public:
  RecordReader(Config& config, const TextStream& stream) : config_(config), stream_(stream) {}

  bool failed() const { return failed_; }
  const std::string& description() const { return description_; }
  std::size_t error_index() const { return error_index_; }

  bool Null() { return scalar("null"); }

  bool Bool(bool b) {
    const Slot slot = next_slot();
    if (slot.want == Want::kSkip) return true;
    if (slot.want == Want::kBool) {
      *static_cast<bool*>(slot.target) = b;
      return true;
    }
    return invalid_type(slot, b ? "boolean `true`" : "boolean `false`");
  }

  bool Uint(unsigned u) { return unsigned_value(u); }
  bool Uint64(std::uint64_t u) { return unsigned_value(u); }
  // RapidJSON reports only numbers written with a minus sign as signed;
  // "-0" arrives as Int(0).
  bool Int(int i) { return signed_value(i); }
  bool Int64(std::int64_t i) { return signed_value(i); }

  bool Double(double d) {
    const Slot slot = next_slot();
    if (slot.want == Want::kSkip) return true;
    // A whole negative number below the signed 64-bit range arrives here
    // too; for an unsigned field it is still a negative number, told by
    // its digits as written.
    if (slot.want == Want::kUsize || slot.want == Want::kU64) {
      const std::string_view literal = number_literal();
      if (literal.size() > 1 && literal.front() == '-' &&
          literal.find_first_not_of("0123456789", 1) == std::string_view::npos) {
        return fail("invalid value: integer `" + std::string(literal) + "`, expected " + slot_expected(slot),
                    token_end());
      }
    }
    return invalid_type(slot, "floating point `" + format_float(d) + "`");
  }

  bool String(const char* s, rapidjson::SizeType length, bool) {
    if (!well_formed(s, length)) return false;
    const Slot slot = next_slot();
    if (slot.want == Want::kSkip) return true;
    if (slot.want == Want::kString) {
      static_cast<std::string*>(slot.target)->assign(s, length);
      return true;
    }
    return invalid_type(slot, "string " + quoted(std::string_view(s, length)));
  }

  bool Key(const char* s, rapidjson::SizeType length, bool) {
    if (!well_formed(s, length)) return false;
    Frame& top = frames_.back();
    if (top.type == FrameType::kSkip) return true;
    // Keys only occur in objects, and the only objects opened without
    // skipping are records.
    const std::string_view key(s, length);
    top.pending = -1;
    const auto& fields = top.schema->fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].name != key) continue;
      const std::uint32_t bit = std::uint32_t{1} << i;
      if (top.seen & bit) {
        return fail("duplicate field `" + std::string(key) + "`", token_end());
      }
      top.seen |= bit;
      top.pending = static_cast<int>(i);
      break;
    }
    return true;
  }

  bool StartObject() {
    const Slot slot = next_slot();
    switch (slot.want) {
      case Want::kSkip:
        return open_skip();
      case Want::kRecord:
        frames_.push_back({FrameType::kRecordObject, slot.record, slot.target});
        return true;
      default:
        return invalid_type(slot, "map", bracket_index('{'));
    }
  }

  bool StartArray() {
    const Slot slot = next_slot();
    switch (slot.want) {
      case Want::kSkip:
        return open_skip();
      case Want::kRecord:
        frames_.push_back({FrameType::kRecordArray, slot.record, slot.target});
        return true;
      case Want::kStringList:
        frames_.push_back({FrameType::kStringList, nullptr, slot.target});
        return true;
      case Want::kPairList:
        frames_.push_back({FrameType::kPairList, nullptr, slot.target});
        return true;
      case Want::kPair:
        frames_.push_back({FrameType::kPair, nullptr, slot.target});
        return true;
      default:
        return invalid_type(slot, "sequence", bracket_index('['));
    }
  }

  bool EndObject(rapidjson::SizeType) {
    Frame& top = frames_.back();
    if (top.type == FrameType::kSkip) return end_skip();
    // A record object: the first required field not seen, in table order.
    const auto& fields = top.schema->fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if ((top.seen & (std::uint32_t{1} << i)) || fields[i].kind == Kind::kOptionalString) continue;
      return fail("missing field `" + std::string(fields[i].name) + "`", bracket_index('}'));
    }
    frames_.pop_back();
    return true;
  }

  bool EndArray(rapidjson::SizeType) {
    Frame& top = frames_.back();
    switch (top.type) {
      case FrameType::kSkip:
        return end_skip();
      case FrameType::kRecordArray:
        if (top.count != top.schema->fields.size()) {
          return fail("invalid length " + std::to_string(top.count) + ", expected " +
                          record_length_name(*top.schema),
                      bracket_index(']'));
        }
        break;
      case FrameType::kPair:
        if (top.count != 2) {
          return fail("invalid length " + std::to_string(top.count) + ", expected an array of length 2",
                      bracket_index(']'));
        }
        break;
      default:
        break;
    }
    frames_.pop_back();
    return true;
  }

 private:
  enum class FrameType { kRecordObject, kRecordArray, kStringList, kPairList, kPair, kSkip };

  struct Frame {
    FrameType type;
    const RecordSchema* schema = nullptr;  // records
    void* target = nullptr;                // the record, list or pair being filled
    std::size_t count = 0;                 // values met (arrays) or open brackets (skip)
    std::uint32_t seen = 0;                // fields met (record objects)
    int pending = -1;                      // field of the last key; -1: unknown, skip
  };

  enum class Want { kSkip, kString, kBool, kUsize, kU64, kStringList, kPairList, kPair, kRecord };

  // What the next value must be and where it goes.
  struct Slot {
    Want want = Want::kSkip;
    void* target = nullptr;
    const RecordSchema* record = nullptr;
  };

  static Slot slot_for(const FieldSchema& f, void* record) {
    void* target = f.member(record);
    switch (f.kind) {
      case Kind::kString:
      case Kind::kOptionalString: return {Want::kString, target};
      case Kind::kBool: return {Want::kBool, target};
      case Kind::kUsize: return {Want::kUsize, target};
      case Kind::kU64: return {Want::kU64, target};
      case Kind::kStringList: return {Want::kStringList, target};
      case Kind::kPairList: return {Want::kPairList, target};
      case Kind::kRecord: return {Want::kRecord, target, f.record};
    }
    return {};
  }

  // Called once at the start of every value.
  Slot next_slot() {
    if (frames_.empty()) return {Want::kRecord, &config_, &kConfigSchema};
    Frame& top = frames_.back();
    switch (top.type) {
      case FrameType::kSkip:
        // A value inside a skipped container; only containers matter, and
        // they count themselves in StartObject/StartArray.
        return {};
      case FrameType::kRecordObject:
        if (top.pending < 0) return {};
        return slot_for(top.schema->fields[static_cast<std::size_t>(top.pending)], top.target);
      case FrameType::kRecordArray: {
        const std::size_t i = top.count++;
        if (i >= top.schema->fields.size()) return {};  // counted, reported at ']'
        return slot_for(top.schema->fields[i], top.target);
      }
      case FrameType::kStringList: {
        auto* list = static_cast<StringList*>(top.target);
        list->emplace_back();
        return {Want::kString, &list->back()};
      }
      case FrameType::kPairList: {
        auto* list = static_cast<PairList*>(top.target);
        list->emplace_back();
        return {Want::kPair, &list->back()};
      }
      case FrameType::kPair: {
        auto* pair = static_cast<Pair*>(top.target);
        const std::size_t i = top.count++;
        if (i == 0) return {Want::kString, &pair->first};
        if (i == 1) return {Want::kString, &pair->second};
        return {};  // counted, reported at ']'
      }
    }
    return {};
  }

  // RapidJSON checks the raw bytes of a string but lets a lone low
  // surrogate escape ("\uDC00") through as three bytes that are not UTF-8;
  // such a string is no Unicode text, wherever it stands.
  bool well_formed(const char* s, rapidjson::SizeType length) {
    if (text::is_valid_utf8(std::string_view(s, length))) return true;
    return fail("invalid surrogate pair in \\u escape", token_end());
  }

  // A container opened inside a skipped value deepens the skip instead of
  // pushing a frame per level.
  bool open_skip() {
    if (!frames_.empty() && frames_.back().type == FrameType::kSkip) {
      ++frames_.back().count;
    } else {
      frames_.push_back({FrameType::kSkip, nullptr, nullptr, 1});
    }
    return true;
  }

  bool end_skip() {
    if (--frames_.back().count == 0) frames_.pop_back();
    return true;
  }

  bool scalar(const char* found) {
    const Slot slot = next_slot();
    if (slot.want == Want::kSkip) return true;
    return invalid_type(slot, found);
  }

  bool unsigned_value(std::uint64_t u) {
    const Slot slot = next_slot();
    if (slot.want == Want::kSkip) return true;
    if (slot.want == Want::kUsize || slot.want == Want::kU64) {
      *static_cast<std::uint64_t*>(slot.target) = u;
      return true;
    }
    return invalid_type(slot, "integer `" + std::to_string(u) + "`");
  }

  bool signed_value(std::int64_t i) {
    const Slot slot = next_slot();
    if (slot.want == Want::kSkip) return true;
    const std::string found = "integer `" + std::string(i == 0 ? "-0" : std::to_string(i)) + "`";
    if (slot.want == Want::kUsize || slot.want == Want::kU64) {
      return fail("invalid value: " + found + ", expected " + slot_expected(slot), token_end());
    }
    return invalid_type(slot, found);
  }

  static std::string slot_expected(const Slot& slot) {
    switch (slot.want) {
      case Want::kString: return "a string";
      case Want::kBool: return "a boolean";
      case Want::kUsize: return "usize";
      case Want::kU64: return "u64";
      case Want::kStringList:
      case Want::kPairList: return "a sequence";
      case Want::kPair: return "an array of length 2";
      case Want::kRecord: return expected_name(Kind::kRecord, slot.record);
      case Want::kSkip: break;
    }
    return {};
  }

  bool invalid_type(const Slot& slot, const std::string& found) {
    return invalid_type(slot, found, token_end());
  }
  bool invalid_type(const Slot& slot, const std::string& found, std::size_t index) {
    return fail("invalid type: " + found + ", expected " + slot_expected(slot), index);
  }

  // The text of the number token just read.
  std::string_view number_literal() const {
    const std::string_view text = stream_.text().substr(0, stream_.Tell());
    std::size_t start = text.size();
    while (start > 0 && std::string_view("0123456789+-.eE").find(text[start - 1]) != std::string_view::npos) {
      --start;
    }
    return text.substr(start);
  }

  // Index of the last character of a scalar token just read.
  std::size_t token_end() const { return stream_.Tell() == 0 ? 0 : stream_.Tell() - 1; }

  // Index of a bracket the parser is at: the iterative parser reports a
  // bracket before taking it, the recursive one after.
  std::size_t bracket_index(char bracket) const {
    return stream_.Peek() == bracket ? stream_.Tell() : token_end();
  }

  bool fail(std::string description, std::size_t index) {
    failed_ = true;
    description_ = std::move(description);
    error_index_ = index;
    return false;
  }

  Config& config_;
  const TextStream& stream_;
  std::vector<Frame> frames_;
  bool failed_ = false;
  std::string description_;
  std::size_t error_index_ = 0;
};

// ---------------------------------------------------------------------------
// Syntax errors

char char_at(std::string_view text, std::size_t i) { return i < text.size() ? text[i] : '\0'; }

char previous_non_space(std::string_view text, std::size_t i) {
  while (i > 0) {
    const char c = text[--i];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return c;
  }
  return '\0';
}

std::string syntax_description(rapidjson::ParseErrorCode code, std::string_view text, std::size_t offset) {
  const bool at_end = offset >= text.size();
  const char c = char_at(text, offset);
  switch (code) {
    case rapidjson::kParseErrorDocumentEmpty:
      return at_end ? "EOF while parsing a value" : "expected value";
    case rapidjson::kParseErrorDocumentRootNotSingular:
      return "trailing characters";
    case rapidjson::kParseErrorValueInvalid: {
      // Raised after ':', '[' or a ',' inside a list.
      const char before = previous_non_space(text, offset);
      if (at_end) return before == ':' ? "EOF while parsing a value" : "EOF while parsing a list";
      if (c == ']' && before == ',') return "trailing comma";
      return "expected value";
    }
    case rapidjson::kParseErrorObjectMissName:
      if (at_end) return "EOF while parsing an object";
      return c == '}' ? "trailing comma" : "key must be a string";
    case rapidjson::kParseErrorObjectMissColon:
      return at_end ? "EOF while parsing an object" : "expected `:`";
    case rapidjson::kParseErrorObjectMissCommaOrCurlyBracket:
      return at_end ? "EOF while parsing an object" : "expected `,` or `}`";
    case rapidjson::kParseErrorArrayMissCommaOrSquareBracket:
      return at_end ? "EOF while parsing a list" : "expected `,` or `]`";
    case rapidjson::kParseErrorStringUnicodeEscapeInvalidHex:
      return "invalid \\u escape";
    case rapidjson::kParseErrorStringUnicodeSurrogateInvalid:
      return "invalid surrogate pair in \\u escape";
    case rapidjson::kParseErrorStringEscapeInvalid:
      if (static_cast<unsigned char>(c) < 0x20) return "control character (\\u0000-\\u001F) found while parsing a string";
      return "invalid escape";
    case rapidjson::kParseErrorStringMissQuotationMark:
      if (at_end) return "EOF while parsing a string";
      return "control character (\\u0000-\\u001F) found while parsing a string";
    case rapidjson::kParseErrorStringInvalidEncoding:
      return "invalid UTF-8 in string";
    case rapidjson::kParseErrorNumberTooBig:
      return "number out of range";
    case rapidjson::kParseErrorNumberMissFraction:
    case rapidjson::kParseErrorNumberMissExponent:
      return at_end ? "EOF while parsing a value" : "invalid number";
    default:
      return "syntax error";
  }
}

}  // namespace

ConfigParseResult parse_config(std::string_view json) {
  constexpr unsigned kFlags =
      rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag | rapidjson::kParseFullPrecisionFlag;

  ConfigParseResult result;
  Config config;
  TextStream stream(json);
  RecordReader handler(config, stream);
  rapidjson::Reader reader;
  const rapidjson::ParseResult parsed = reader.Parse<kFlags>(stream, handler);

  std::string description;
  std::size_t index = 0;
  if (handler.failed()) {
    description = handler.description();
    index = handler.error_index();
  } else if (parsed.IsError()) {
    description = syntax_description(parsed.Code(), json, parsed.Offset());
    index = parsed.Offset();
  } else if (stream.Tell() < json.size()) {
    // RapidJSON stops at a NUL byte as if the text ended there.
    description = "trailing characters";
    index = stream.Tell();
  } else {
    result.config = std::move(config);
    return result;
  }
  const Position p = position_of(json, index);
  result.error = ConfigError{std::move(description), p.line, p.column};
  return result;
}

}  // namespace tavrin
