#pragma once

// The folders the program keeps under its program folder: made by init and again at every start of the
// desktop program.
namespace turfline {

inline constexpr const char* kProgramFolders[] = {"Log",       "Sokuho",      "Temp",
                                                  "FukuImage", "CourseImage", "Data"};

}  // namespace turfline
