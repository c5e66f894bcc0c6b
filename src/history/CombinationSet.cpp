/*
 * Expands one history line into combinations. The masks become ascending number lists, the lowest
 * distinct numbers a, b and c are picked, and the method code selects a rule per bet type that
 * adds pairs or triples. Add keeps the count in step with the flags, so combinations from
 * overlapping masks count once.
 */
#include "history/CombinationSet.h"

#include <algorithm>
#include <optional>

namespace turfline {
namespace {

// Mask which spans characters which*18 to which*18+17, character n-1 marking number n; which 1, n
// 5 reads character 22. A character past the text's end counts as unmarked.
std::vector<int> Numbers(std::string_view masks, int which, int limit) {
  std::vector<int> numbers;
  for (int n = 1; n <= limit; ++n) {
    size_t at = static_cast<size_t>(which) * 18 + n - 1;
    if (at < masks.size() && masks[at] == '1')
      numbers.push_back(n);
  }
  return numbers;
}

std::optional<int> LowestOtherThan(const std::vector<int>& numbers, std::initializer_list<int> taken) {
  for (int n : numbers) {
    if (std::find(taken.begin(), taken.end(), n) == taken.end())
      return n;
  }
  return std::nullopt;
}

std::vector<int> Without(const std::vector<int>& numbers, std::initializer_list<int> taken) {
  std::vector<int> rest;
  for (int n : numbers) {
    if (std::find(taken.begin(), taken.end(), n) == taken.end())
      rest.push_back(n);
  }
  return rest;
}

}  // namespace

// Index packs the triple in base 19: (3, 5, 7) lands on (3*19+5)*19+7 = 1185. The test keeps
// count_ equal to the set flags.
void TCombinationSet::Add(int a, int b, int c) {
  const size_t index = Index(a, b, c);
  if (!flags_.test(index)) {
    flags_.set(index);
    ++count_;
  }
}

// Pairs (c 0) go low first and triples fully ascending: (7, 2, 5) becomes (2, 5, 7).
void TCombinationSet::AddUnordered(int a, int b, int c) {
  if (c == 0) {
    auto [low, high] = std::minmax(a, b);
    Add(low, high, 0);
    return;
  }
  int n[3] = {a, b, c};
  std::sort(n, n + 3);
  Add(n[0], n[1], n[2]);
}

// Sorting first lets next_permutation visit every order: six for three distinct numbers, two for a
// pair.
void TCombinationSet::AddAllOrders(int a, int b, int c) {
  if (c == 0) {
    Add(a, b, 0);
    Add(b, a, 0);
    return;
  }
  int n[3] = {a, b, c};
  std::sort(n, n + 3);
  do {
    Add(n[0], n[1], n[2]);
  } while (std::next_permutation(n, n + 3));
}

void TCombinationSet::Build(int bet_type, char method_code, std::string_view masks, bool multi) {
  flags_.reset();
  count_ = 0;
  // Bet type 3 reads only numbers 1 to 8 of each mask.
  const int limit = bet_type == 3 ? 8 : 18;
  const std::vector<int> A = Numbers(masks, 0, limit), B = Numbers(masks, 1, limit),
                         C = Numbers(masks, 2, limit);
  first_ = A;
  int method = -1;
  if (method_code >= '0' && method_code <= '9')
    method = method_code - '0';
  else if (method_code == 'A')
    method = 10;
  if (A.empty())
    return;
  // a is the lowest first-mask number, b the lowest second-mask number other than a, c the lowest
  // third-mask number other than a and b; c is absent whenever b is.
  const int a = A.front();
  const std::optional<int> b = LowestOtherThan(B, {a});
  const std::optional<int> c = b ? LowestOtherThan(C, {a, *b}) : std::nullopt;
  const std::vector<int> partners = Without(C, {a});  // C other than a
  // Ordered pair or triple, with every order when multi is on.
  auto ordered = [&](int x, int y, int z) {
    if (multi)
      AddAllOrders(x, y, z);
    else
      Add(x, y, z);
  };

  switch (bet_type) {
    case 1:
    case 2:
      Add(a, 0, 0);
      return;
    case 3:
      if (method == 0 && !B.empty())
        Add(a, B.front(), 0);
      else if (method == 1 && !B.empty()) {
        // Method 1 pairs each first-mask number with each second- and third-mask number, in mask
        // order.
        for (int x : A)
          for (int y : B)
            Add(x, y, 0);
        for (int x : A)
          for (int y : C)
            Add(x, y, 0);
      } else if (method == 2 && A.size() >= 2) {
        for (size_t i = 0; i < A.size(); ++i)
          for (size_t j = i + 1; j < A.size(); ++j)
            Add(A[i], A[j], 0);
      } else if (method == 3) {
        for (int y : C)
          AddUnordered(a, y, 0);
      }
      return;
    case 4:
    case 5:
      if (method == 0 && b)
        AddUnordered(a, *b, 0);
      else if (method == 1 && !B.empty()) {
        for (int x : A)
          for (int y : B)
            if (y != x)
              AddUnordered(x, y, 0);
      } else if (method == 2 && A.size() >= 2) {
        for (size_t i = 0; i < A.size(); ++i)
          for (size_t j = i + 1; j < A.size(); ++j)
            Add(A[i], A[j], 0);
      } else if (method == 3) {
        for (int y : partners)
          AddUnordered(a, y, 0);
      }
      return;
    case 6:
      if (method == 0 && b) {
        ordered(a, *b, 0);
      } else if (method == 1) {
        for (int x : A)
          for (int y : B)
            if (y != x)
              ordered(x, y, 0);
      } else if (method == 2 && A.size() >= 2) {
        for (size_t i = 0; i < A.size(); ++i)
          for (size_t j = i + 1; j < A.size(); ++j)
            AddAllOrders(A[i], A[j], 0);
      } else if (method == 3) {
        for (int y : partners)
          ordered(a, y, 0);
      } else if (method == 4) {
        for (int y : partners)
          ordered(y, a, 0);
      } else if (method == 9) {
        for (int y : partners)
          AddAllOrders(a, y, 0);
      }
      return;
    case 7:
    case 8: {
      // Bet type 7 stores triples ascending; bet type 8 keeps their order, or every order with
      // multi.
      const bool trio = bet_type == 7;
      auto put = [&](int x, int y, int z) {
        if (trio)
          AddUnordered(x, y, z);
        else
          ordered(x, y, z);
      };
      if (method == 0 && c) {
        put(a, *b, *c);
      } else if (method == 1) {
        for (int x : A)
          for (int y : B)
            for (int z : C)
              if (x != y && y != z && x != z)
                put(x, y, z);
      } else if (method == 2 && A.size() >= 3) {
        for (size_t i = 0; i < A.size(); ++i)
          for (size_t j = i + 1; j < A.size(); ++j)
            for (size_t k = j + 1; k < A.size(); ++k) {
              if (trio)
                Add(A[i], A[j], A[k]);
              else
                AddAllOrders(A[i], A[j], A[k]);
            }
      } else if ((trio ? method == 3 : (method >= 3 && method <= 5) || method == 9) && C.size() >= 2) {
        // Methods 3, 4 and 5 put a first, second or third with each pair of other third-mask
        // numbers in both orders; 9 adds every order. If a is in C, the partners can be fewer than
        // two and nothing is added.
        for (size_t i = 0; i < partners.size(); ++i)
          for (size_t j = i + 1; j < partners.size(); ++j) {
            const int y = partners[i], z = partners[j];
            if (trio)
              AddUnordered(a, y, z);
            else if (method == 9)
              AddAllOrders(a, y, z);
            else if (method == 3) {
              put(a, y, z);
              put(a, z, y);
            } else if (method == 4) {
              put(y, a, z);
              put(z, a, y);
            } else {
              put(y, z, a);
              put(z, y, a);
            }
          }
      } else if ((trio ? method == 6 : (method >= 6 && method <= 8) || method == 10) && b) {
        // With a and b fixed, each other third-mask number z takes the free place: 6 puts z third,
        // 7 second, 8 first, 10 every order. Example: a 3, b 5, third mask 3, 5, 7 gives z 7, so
        // method 6 adds (3, 5, 7).
        for (int z : Without(C, {a, *b})) {
          if (trio)
            AddUnordered(a, *b, z);
          else if (method == 6)
            put(a, *b, z);
          else if (method == 7)
            put(a, z, *b);
          else if (method == 8)
            put(z, a, *b);
          else
            AddAllOrders(a, *b, z);
        }
      }
      return;
    }
    default:
      return;
  }
}

}  // namespace turfline
