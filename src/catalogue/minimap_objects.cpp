#include "catalogue/minimap_objects.hpp"

#include <cmath>
#include <iterator>

#include <nlohmann/json.hpp>

namespace varnix {

namespace {

// The bytes of one file, a buffer at a time; the decoder pulls characters
// through ChunkIter, and its position carries over from object to object.
class ChunkReader {
 public:
  explicit ChunkReader(const ChunkSource& source) : source_(source), buffer_(64 * 1024) {}

  int peek() { return fill() ? static_cast<unsigned char>(buffer_[pos_]) : -1; }
  void advance() { ++pos_; }
  bool atEnd() { return !fill(); }
  const std::string& error() const { return error_; }

  // Skips blanks between objects; false at the end of the file.
  bool skipBlanks() {
    for (int c = peek(); c == ' ' || c == '\t' || c == '\n' || c == '\r'; c = peek()) advance();
    return !atEnd();
  }

 private:
  bool fill() {
    if (pos_ < len_) return true;
    if (ended_) return false;
    auto n = source_(buffer_.data(), buffer_.size());
    if (!n || *n == 0) {
      if (!n) error_ = n.error();
      ended_ = true;
      return false;
    }
    pos_ = 0;
    len_ = *n;
    return true;
  }

  const ChunkSource& source_;
  std::vector<char> buffer_;
  size_t pos_ = 0;
  size_t len_ = 0;
  bool ended_ = false;
  std::string error_;
};

struct ChunkIter {
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = char;

  ChunkReader* reader = nullptr;  // nullptr: the end

  char operator*() const { return static_cast<char>(reader->peek()); }
  ChunkIter& operator++() {
    reader->advance();
    return *this;
  }
  ChunkIter operator++(int) {
    ChunkIter old = *this;
    reader->advance();
    return old;
  }
  bool ended() const { return reader == nullptr || reader->atEnd(); }
  // Only ever compared with the end.
  bool operator==(const ChunkIter& other) const { return ended() == other.ended(); }
};

enum class Field { None, Class, Name, Material, Nodes, Drivability, Position, RotationMatrix };

Field fieldOf(const std::string& key) {
  if (key == "class") return Field::Class;
  if (key == "name") return Field::Name;
  if (key == "material") return Field::Material;
  if (key == "nodes") return Field::Nodes;
  if (key == "drivability") return Field::Drivability;
  if (key == "position") return Field::Position;
  if (key == "rotationMatrix") return Field::RotationMatrix;
  return Field::None;
}

// Decodes one top-level value into a levelObj without keeping anything the
// minimap does not use. Values of other members are passed over; a known
// member with a value of the wrong type marks the object as wrong. The
// parser itself is not recursive, so deep nesting costs no call stack.
class ObjectDecoder {
 public:
  using json = nlohmann::json;

  levelObj obj;
  bool wrong = false;  // a field had a value of the wrong type, or the value is no object
  std::string syntaxError;

  bool null() {
    scalar(Kind::Null, 0, nullptr);
    return true;
  }
  bool boolean(bool) {
    scalar(Kind::Other, 0, nullptr);
    return true;
  }
  bool number_integer(json::number_integer_t v) {
    scalar(Kind::Number, static_cast<double>(v), nullptr);
    return true;
  }
  bool number_unsigned(json::number_unsigned_t v) {
    scalar(Kind::Number, static_cast<double>(v), nullptr);
    return true;
  }
  bool number_float(json::number_float_t v, const std::string&) {
    // The parser refuses numbers beyond a 64-bit float itself (that ends the
    // file); should one come through, it does not fit the field.
    scalar(std::isfinite(v) ? Kind::Number : Kind::Other, v, nullptr);
    return true;
  }
  bool string(std::string& s) {
    scalar(Kind::String, 0, &s);
    return true;
  }
  bool binary(json::binary_t&) {
    scalar(Kind::Other, 0, nullptr);
    return true;
  }
  bool start_object(std::size_t) {
    if (depth_ > 0) container();
    ++depth_;
    return true;
  }
  bool key(std::string& k) {
    if (depth_ == 1) field_ = fieldOf(k);
    return true;
  }
  bool end_object() {
    --depth_;
    if (depth_ == 1) field_ = Field::None;
    return true;
  }
  bool start_array(std::size_t) {
    if (depth_ == 0) {
      wrong = true;  // not an object
    } else if (depth_ == 1) {
      switch (field_) {
        case Field::Nodes: obj.Nodes.clear(); break;
        case Field::Position: obj.Position.clear(); break;
        case Field::RotationMatrix: obj.RotationMatrix.clear(); break;
        case Field::None: break;
        default: wrong = true;
      }
    } else if (depth_ == 2) {
      if (field_ == Field::Nodes) {
        obj.Nodes.emplace_back();
      } else if (field_ != Field::None) {
        wrong = true;
      }
    } else if (depth_ == 3 && field_ == Field::Nodes) {
      wrong = true;
    }
    ++depth_;
    return true;
  }
  bool end_array() {
    --depth_;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    syntaxError = e.what();
    return false;
  }

 private:
  enum class Kind { Null, Number, String, Other };

  // An object or array where the field wants a text, a number or a number list.
  void container() {
    if (field_ == Field::None) return;
    if (depth_ == 1 || depth_ == 2 || (depth_ == 3 && field_ == Field::Nodes)) wrong = true;
  }

  void scalar(Kind kind, double number, std::string* text) {
    if (depth_ == 0) {
      // null decodes to an empty object; anything else is not an object.
      if (kind != Kind::Null) wrong = true;
      return;
    }
    if (field_ == Field::None) return;
    if (depth_ == 1) return member(kind, number, text);
    if (depth_ == 2) {
      std::vector<double>* list = field_ == Field::Position         ? &obj.Position
                                  : field_ == Field::RotationMatrix ? &obj.RotationMatrix
                                                                    : nullptr;
      if (list) {
        if (kind == Kind::Number || kind == Kind::Null) {
          list->push_back(kind == Kind::Number ? number : 0);
        } else {
          wrong = true;
        }
      } else if (field_ == Field::Nodes) {
        // null is an empty node; a bare number is not a node.
        if (kind == Kind::Null) {
          obj.Nodes.emplace_back();
        } else {
          wrong = true;
        }
      }
      return;
    }
    if (depth_ == 3 && field_ == Field::Nodes) {
      if (kind == Kind::Number || kind == Kind::Null) {
        obj.Nodes.back().push_back(kind == Kind::Number ? number : 0);
      } else {
        wrong = true;
      }
    }
  }

  void member(Kind kind, double number, std::string* text) {
    if (kind == Kind::Null) {
      // null leaves a field as it is, except that it empties lists and the optional number.
      switch (field_) {
        case Field::Drivability: obj.Drivability.reset(); break;
        case Field::Nodes: obj.Nodes.clear(); break;
        case Field::Position: obj.Position.clear(); break;
        case Field::RotationMatrix: obj.RotationMatrix.clear(); break;
        default: break;
      }
      return;
    }
    switch (field_) {
      case Field::Class:
      case Field::Name:
      case Field::Material: {
        if (kind != Kind::String) {
          wrong = true;
          return;
        }
        std::string& target = field_ == Field::Class ? obj.Class : field_ == Field::Name ? obj.Name : obj.Material;
        target = std::move(*text);
        return;
      }
      case Field::Drivability:
        if (kind == Kind::Number) {
          obj.Drivability = number;
        } else {
          wrong = true;
        }
        return;
      default:
        wrong = true;  // a single value where a list belongs
    }
  }

  int depth_ = 0;
  Field field_ = Field::None;
};

}  // namespace

ObjectFileStats readLevelObjects(const ChunkSource& source, const std::function<void(levelObj&)>& onObject) {
  ObjectFileStats stats;
  ChunkReader reader(source);
  while (reader.skipBlanks()) {
    ObjectDecoder decoder;
    const bool ok = nlohmann::json::sax_parse(ChunkIter{&reader}, ChunkIter{}, &decoder,
                                              nlohmann::json::input_format_t::json, false, false);
    if (!ok) {
      stats.error = decoder.syntaxError.empty() ? "unreadable object" : decoder.syntaxError;
      break;
    }
    if (decoder.wrong) {
      ++stats.skipped;
      continue;
    }
    ++stats.objects;
    onObject(decoder.obj);
  }
  // A failed read shows as a cut object to the decoder; the read error is the cause.
  if (!reader.error().empty()) stats.error = reader.error();
  return stats;
}

ObjectFileStats readLevelObjects(EntryStream& stream, const std::function<void(levelObj&)>& onObject) {
  ChunkSource source = [&stream](char* buffer, size_t capacity) { return stream.read(buffer, capacity); };
  return readLevelObjects(source, onObject);
}

}  // namespace varnix
