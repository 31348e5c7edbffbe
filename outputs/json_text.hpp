// JSON text written straight from the values, the way dump(2) writes the
// document they would make (the same line breaks, indentation and
// separators, numbers in the library's own shortest form, "null" for one
// that is not finite), without building that document first.
#pragma once

#include <charconv>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tvx {

class JsonText {
public:
    // Into out, the value written standing at the given depth (0: a whole
    // document; 1: an item of a document's array, and so on).
    explicit JsonText(std::string& out, std::size_t depth = 0) : out_(out), depth_(depth) {}

    // The next member of the object open: its key; its value follows.
    JsonText& key(std::string_view k)
    {
        next();
        string_text(k);
        out_ += ": ";
        keyed_ = true;
        return *this;
    }
    void begin_object() { begin('{'); }
    void begin_array() { begin('['); }
    // Close the innermost object or array.
    void end()
    {
        const Open o = open_.back();
        open_.pop_back();
        if (o.count > 0) {
            out_ += '\n';
            out_.append(2 * (depth_ + open_.size()), ' ');
        }
        out_ += o.bracket == '{' ? '}' : ']';
    }

    void number(double x)
    {
        place();
        if (!std::isfinite(x)) {
            out_ += "null";
            return;
        }
        char b[64];
        out_.append(b, static_cast<std::size_t>(nlohmann::detail::to_chars(b, b + sizeof b, x) - b));
    }
    template <std::integral I>
        requires(!std::same_as<I, bool>)
    void number(I x)
    {
        place();
        char b[24];
        out_.append(b, static_cast<std::size_t>(std::to_chars(b, b + sizeof b, x).ptr - b));
    }
    void boolean(bool x)
    {
        place();
        out_ += x ? "true" : "false";
    }
    void string(std::string_view s)
    {
        place();
        string_text(s);
    }

private:
    struct Open {
        char bracket;
        std::size_t count;
    };

    void begin(char bracket)
    {
        place();
        out_ += bracket;
        open_.push_back({bracket, 0});
    }
    // Before a value: nothing after a key (or for the value written alone),
    // the separator and the indentation of an array's next item.
    void place()
    {
        if (keyed_) {
            keyed_ = false;
            return;
        }
        if (!open_.empty()) next();
    }
    void next()
    {
        Open& o = open_.back();
        out_ += o.count++ == 0 ? "\n" : ",\n";
        out_.append(2 * (depth_ + open_.size()), ' ');
    }
    // Text with nothing to escape as it is; any other the library's way.
    void string_text(std::string_view s)
    {
        for (const char c : s)
            if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') {
                out_ += nlohmann::ordered_json(std::string(s)).dump();
                return;
            }
        out_ += '"';
        out_ += s;
        out_ += '"';
    }

    std::string& out_;
    std::size_t depth_;
    std::vector<Open> open_;
    bool keyed_ = false;
};

}  // namespace tvx
