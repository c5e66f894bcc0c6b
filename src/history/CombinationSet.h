#pragma once

#include <bitset>
#include <string_view>
#include <vector>

// The combinations one history line stands for: flags over (first, second, third) numbers 1–18 (0 where
// a bet type uses fewer numbers), built from the line's bet type, method code, three 18-character masks
// and multi flag. Unordered combinations are kept ascending, ordered ones as run.
namespace turfline {

class TCombinationSet {
 public:
  // Clears the set and fills it. A rule whose conditions the masks do not meet, and a method code
  // without a rule, leave it empty. Masks shorter than 54 characters read as "0" beyond their end.
  void Build(int bet_type, char method, std::string_view masks, bool multi);

  bool Has(int first, int second, int third) const { return flags_.test(Index(first, second, third)); }
  int Count() const { return count_; }
  // The numbers marked in the first mask, ascending.
  const std::vector<int>& first_numbers() const { return first_; }

 private:
  static constexpr int kSide = 19;
  static size_t Index(int a, int b, int c) { return (static_cast<size_t>(a) * kSide + b) * kSide + c; }
  void Add(int a, int b, int c);
  void AddUnordered(int a, int b, int c);
  void AddAllOrders(int a, int b, int c);

  std::bitset<kSide * kSide * kSide> flags_;
  int count_ = 0;
  std::vector<int> first_;
};

}  // namespace turfline
