#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// What a read pass needs from the record reflector (TJVTables, TNVTables): the target files of a record,
// opening and closing them as the target changes, and reflecting one record. The import driver works
// through this interface so it can be tested without a database.
namespace turfline {

class IRecordReflector {
 public:
  virtual ~IRecordReflector() = default;

  // The data file a record goes to; which: 0 primary, 1 the second target of SE records. Empty when the
  // record has no file (or a field naming the file is refused).
  virtual std::string TargetPath(std::string_view record, int which) = 0;
  virtual void OpenOutFile(std::string_view record, const std::string& path) = 0;
  virtual void OpenOutFile2(std::string_view record, const std::string& path) = 0;
  virtual void CloseOutFile() = 0;
  virtual void CloseOutFile2() = 0;
  // 0, -907 (not reflected, go on) or another code that ends the pass.
  virtual int ReflectRecord(std::string_view record) = 0;
  // Append mode: the set-up kind appends unsorted and leaves order to the file sorter.
  virtual void SetAppendMode(bool append) = 0;
  // End of a read pass (also a cancelled or failed one): everything reflected so far reaches the disk
  // and the indexes. 0, or -901 when some record of the pass could not be stored (a write, sync or index
  // merge failed): the pass must not count as complete, so its data is fetched again.
  virtual int FinishPass() = 0;
  // Records refused (logged, not stored) and the first system error of a failed write ("No space left on
  // device"), since ResetCounts.
  virtual int64_t refused_records() const { return 0; }
  virtual std::string storage_error() const { return {}; }
  virtual void ResetCounts() {}
};

}  // namespace turfline
