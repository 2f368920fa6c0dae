#pragma once
// Comparing names the way Windows compares file and registry names: ASCII
// letters without regard to case, every other byte as it is.
#include <string>
#include <string_view>

namespace qv::platform {

inline char ascii_klein(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string ascii_klein(std::string_view s) {
  std::string aus(s);
  for (char& c : aus) c = ascii_klein(c);
  return aus;
}

inline bool gleich_ohne_fall(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_klein(a[i]) != ascii_klein(b[i])) return false;
  return true;
}

inline bool beginnt_ohne_fall(std::string_view text, std::string_view anfang) {
  return text.size() >= anfang.size() && gleich_ohne_fall(text.substr(0, anfang.size()), anfang);
}

}  // namespace qv::platform
