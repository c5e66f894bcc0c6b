#pragma once

// The result codes every operation returns. Codes of the data links and of the betting library pass
// through unchanged, so results are plain ints and these are the program's own values among them.
namespace turfline::result {

inline constexpr int kOk = 0;
inline constexpr int kFailed = -900;        // bad or missing data; an import goes on with the next entry
inline constexpr int kCancelled = -901;     // cancelled by the user, or data left unreflected
inline constexpr int kNothing = -902;       // nothing new; record or file missing
inline constexpr int kSkipped = -903;       // record type skipped
inline constexpr int kFatalLink = -905;     // fatal data-link error: stop the run
inline constexpr int kNotReflected = -907;  // record not reflected; go on
inline constexpr int kRefused =
    -908;  // warning: some records or delivered files refused (logged), the rest stored
inline constexpr int kOtherRaceKey = -927;  // record found under another race key
inline constexpr int kException = -999;     // exception caught at an operation's edge

}  // namespace turfline::result
