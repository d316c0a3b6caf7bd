// The message boxes the game shows, read from its own call sites: every
// `OK.show`, `OK.showAlone` and `YesNo.show` in the source tree, with the
// size it asks for and the texts its argument can take. String constants
// and local strings are followed to their definitions, a string parameter
// to the literals its callers pass; a part filled in at run time (a name, a
// figure) stands as a long name, and a text made by a function of the game
// is asked of that function.
#pragma once

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace tztest {

struct BoxCall {
  std::string where;  // file:line
  bool question = false;
  bool cancel = false;  // a question whose second button reads CANCEL
  float width = 0, height = 0;
  std::vector<std::string> texts;  // empty: the text could not be read
};

namespace boxscan {

struct Source {
  std::string path, text;
};

// The text from `at` (an opening parenthesis) to its match, strings skipped.
inline std::string parenthesised(const std::string& s, size_t at) {
  int depth = 0;
  for (size_t i = at; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') {
      for (++i; i < s.size() && s[i] != '"'; ++i)
        if (s[i] == '\\') ++i;
    } else if (c == '(' || c == '{' || c == '[') {
      ++depth;
    } else if (c == ')' || c == '}' || c == ']') {
      if (--depth == 0) return s.substr(at + 1, i - at - 1);
    }
  }
  return {};
}

// Splits at `sep` outside strings and brackets.
inline std::vector<std::string> splitTop(const std::string& s, char sep) {
  std::vector<std::string> out(1);
  int depth = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') {
      const size_t start = i;
      for (++i; i < s.size() && s[i] != '"'; ++i)
        if (s[i] == '\\') ++i;
      out.back() += s.substr(start, i - start + 1);
      continue;
    }
    if (c == '(' || c == '{' || c == '[') ++depth;
    if (c == ')' || c == '}' || c == ']') --depth;
    if (c == sep && depth == 0) {
      out.emplace_back();
      continue;
    }
    out.back() += c;
  }
  return out;
}

inline std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Adjacent string literals, joined; nullopt when `s` is not only literals.
inline std::optional<std::string> literals(const std::string& s) {
  std::string out;
  size_t i = 0;
  bool any = false;
  while (true) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    if (i >= s.size()) break;
    if (s[i] != '"') return std::nullopt;
    any = true;
    for (++i; i < s.size() && s[i] != '"'; ++i) {
      if (s[i] == '\\' && i + 1 < s.size()) {
        const char e = s[++i];
        out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
      } else {
        out += s[i];
      }
    }
    ++i;
  }
  if (!any) return std::nullopt;
  return out;
}

class Scanner {
 public:
  // `made`: the game's text-making functions by name, asked with a long sample.
  Scanner(const std::string& srcDir, std::map<std::string, std::function<std::string()>> made)
      : made_(std::move(made)) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(srcDir)) {
      const std::string ext = e.path().extension().string();
      if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      std::ifstream in(e.path());
      std::stringstream ss;
      ss << in.rdbuf();
      files_.push_back({std::filesystem::relative(e.path(), srcDir).string(), ss.str()});
    }
  }

  std::vector<BoxCall> calls() const {
    std::vector<BoxCall> out;
    static const std::regex call(R"((OK|YesNo)\s*\.\s*(show|showAlone)\s*\()");
    for (const Source& f : files_) {
      if (f.path.rfind("shell/popup.", 0) == 0) continue;  // the boxes themselves
      for (auto it = std::sregex_iterator(f.text.begin(), f.text.end(), call); it != std::sregex_iterator(); ++it) {
        const size_t open = size_t(it->position(0) + it->length(0) - 1);
        const std::vector<std::string> args = splitTop(parenthesised(f.text, open), ',');
        if (args.size() < 3) continue;
        BoxCall c;
        c.where = f.path + ":" + std::to_string(1 + std::count(f.text.begin(), f.text.begin() + long(open), '\n'));
        c.question = (*it)[1] == "YesNo";
        c.width = std::stof(trim(args[0]));
        c.height = std::stof(trim(args[1]));
        if (c.question && args.size() > 3) {
          const std::string k = trim(args[3]);
          c.cancel = k != "1" && k != "tz::YesNoKind::No" && k != "YesNoKind::No";
        }
        c.texts = value(trim(args[2]), f, open, 0);
        out.push_back(c);
      }
    }
    return out;
  }

 private:
  std::vector<Source> files_;
  std::map<std::string, std::function<std::string()>> made_;

  static std::vector<std::string> join(const std::vector<std::vector<std::string>>& parts) {
    std::vector<std::string> out{""};
    for (const auto& p : parts) {
      std::vector<std::string> next;
      for (const auto& a : out)
        for (const auto& b : p) next.push_back(a + b);
      out = std::move(next);
    }
    return out;
  }

  // The texts an expression can take at position `at` of file `f`.
  std::vector<std::string> value(const std::string& expr, const Source& f, size_t at, int depth) const {
    if (depth > 6) return {};
    std::vector<std::vector<std::string>> parts;
    for (const std::string& raw : splitTop(expr, '+')) {
      const std::string p = trim(raw);
      if (auto lit = literals(p)) {
        parts.push_back({*lit});
        continue;
      }
      static const std::regex name(R"(^(?:[\w:]+::|\w+\.|\w+->)*(\w+)$)");
      static const std::regex fn(R"(^(?:[\w:]+::|\w+\.|\w+->)*(\w+)\s*\(.*\)$)");
      std::smatch m;
      if (std::regex_match(p, m, fn)) {
        auto it = made_.find(m[1]);
        parts.push_back({it != made_.end() ? it->second() : std::string("Alexandrina")});
        continue;
      }
      if (std::regex_match(p, m, name)) {
        std::vector<std::string> v = named(m[1], f, at, depth);
        parts.push_back(v.empty() ? std::vector<std::string>{"Alexandrina"} : v);
        continue;
      }
      return {};
    }
    return join(parts);
  }

  // A string constant or local string, or a string parameter of the function
  // the call is in (whichever comes nearer before the call); empty when none
  // is found (a run-time value).
  std::vector<std::string> named(const std::string& id, const Source& f, size_t at, int depth) const {
    const std::regex def(R"((?:std::string|char\s*\*(?:\s*const)?|auto)\s+)" + id + R"(\s*=\s*([^;]+);)");
    const std::regex param(R"((\w+)\s*\([^()]*const std::string&\s*)" + id + R"(\b[^()]*\)\s*\{)");
    const auto before = f.text.begin() + long(at);
    std::smatch lastDef, lastParam;
    bool haveDef = false, haveParam = false;
    for (auto it = std::sregex_iterator(f.text.begin(), before, def); it != std::sregex_iterator(); ++it)
      lastDef = *it, haveDef = true;
    for (auto it = std::sregex_iterator(f.text.begin(), before, param); it != std::sregex_iterator(); ++it)
      lastParam = *it, haveParam = true;
    if (haveParam && (!haveDef || lastParam.position(0) > lastDef.position(0))) {
      // The literals the function's callers pass.
      std::vector<std::string> out;
      const std::regex use("\\b" + std::string(lastParam[1]) + R"(\s*\()");
      for (const Source& g : files_)
        for (auto it = std::sregex_iterator(g.text.begin(), g.text.end(), use); it != std::sregex_iterator(); ++it) {
          const size_t open = size_t(it->position(0) + it->length(0) - 1);
          if (auto lit = literals(parenthesised(g.text, open))) out.push_back(*lit);
        }
      return out;
    }
    if (haveDef) return value(lastDef[1], f, size_t(lastDef.position(0)), depth + 1);
    std::smatch m;
    for (const Source& g : files_)
      if (std::regex_search(g.text, m, def)) {
        auto v = value(m[1], g, size_t(m.position(0)), depth + 1);
        if (!v.empty()) return v;
      }
    return {};
  }
};

}  // namespace boxscan

// Every box call site under `srcDir`.
inline std::vector<BoxCall> boxCallSites(const std::string& srcDir,
                                         std::map<std::string, std::function<std::string()>> made) {
  return boxscan::Scanner(srcDir, std::move(made)).calls();
}

}  // namespace tztest
