#pragma once
// A font set of a few faces beside the machine's own, so that what the number of
// installed faces costs stays visible: every font Tk loads sorts all installed faces
// for its fallbacks, and a desktop has hundreds of them.
#include <filesystem>

struct _FcConfig;

namespace qv::bench {

// A fontconfig file that keeps the system's rules but only the theme's families
// (Liberation Sans and Mono) and DejaVu Sans for symbols: about 25 faces. Written once
// into the benchmarks' temporary folder; FONTCONFIG_FILE for a program started.
const std::filesystem::path& wenige_schriften();

// The faces this process's fonts come from now.
int schriftschnitte();

// This process's fonts come from that file while the object lives (fonts Tk loads from
// now on are matched and sorted in it), from the machine's set again afterwards.
class NurWenigeSchriften {
 public:
  NurWenigeSchriften();
  ~NurWenigeSchriften();
  NurWenigeSchriften(const NurWenigeSchriften&) = delete;
  NurWenigeSchriften& operator=(const NurWenigeSchriften&) = delete;

 private:
  _FcConfig* vorher_ = nullptr;
};

}  // namespace qv::bench
