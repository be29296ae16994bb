// The LZ coder of encoding 20. Its output is fixed by a simple rule (at each position the
// longest match at distances 4..100000, the nearest among equally long ones); the coder finds
// that match through hash chains of 4- to 32-byte prefixes instead of trying every distance
// (starting at the chain of the length the previous match had), and compares long candidates
// through prefix hashes, checking the chosen match byte by byte.
#include "driver/graphics/encode_lz.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace pella::graphics {

namespace {

constexpr std::size_t kMaxDistance = 100000;
constexpr std::size_t kMaxInputBytes = 0x7FFFFFFF;  // positions are kept in 32 bits
constexpr std::size_t kShortestUseless = 3;         // a match must be longer than this
constexpr std::size_t kLiteralTail = 3;             // the last bytes always go out as literals
constexpr unsigned kMaxBucketBits = 16;
constexpr unsigned kMinBucketBits = 8;
// Key lengths of the chain levels: once the best match is at least as long as a level's key,
// only candidates sharing q's first key bytes can beat it, and the search walks that level.
// The steps are small up to 16 bytes: a search walks the chain of the longest key its best
// match covers until it finds a match as long as the next key, so the step decides how many
// candidates it passes over first (about 2^step on a two-valued input).
constexpr std::size_t kKeyBytes[] = {4, 6, 8, 12, 16, 32};
constexpr int kLevels = 6;
constexpr std::size_t kChainSlots = std::size_t{1} << 17;  // more than kMaxDistance positions
constexpr std::size_t kHashSlots = std::size_t{1} << 18;   // more than 2 x kMaxDistance + 1
constexpr std::size_t kPrefetchAhead = 16;  // positions between a head's fetch and its use
constexpr std::size_t kDirectCompare = 64;  // prefixes up to this long are compared directly
constexpr std::uint64_t kModulus = (std::uint64_t{1} << 61) - 1;
constexpr std::uint64_t kHashBase = 0x5F3759DF1B873593ULL % kModulus;

std::uint64_t MultiplyModulo(std::uint64_t a, std::uint64_t b) {
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  std::uint64_t value =
      static_cast<std::uint64_t>(product & kModulus) + static_cast<std::uint64_t>(product >> 61);
  while (value >= kModulus) value -= kModulus;
  return value;
}

// A match is worth an escape, a length and a distance when it is long enough for its distance.
bool IsWorthTaking(std::size_t length, std::size_t distance) {
  if (length >= 8) return true;
  switch (length) {
    case 4:
      return distance < 128;
    case 5:
      return distance <= 0x3FFF;
    case 6:
      return distance <= 0x1FFFFF;
    case 7:
      return distance <= 0xFFFFFFF;
    default:
      return false;
  }
}

// A hash of the kBytes bytes at key, read in whole words and a last part of 4 or 6 bytes.
template <std::size_t kBytes>
std::uint64_t KeyHash(const unsigned char* key) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;
  std::uint64_t hash = 0;
  std::size_t k = 0;
  for (; k + 8 <= kBytes; k += 8) {
    std::uint64_t word;
    std::memcpy(&word, key + k, sizeof word);
    hash = (hash ^ word) * kMultiplier;
  }
  if constexpr (kBytes % 8 != 0) {
    std::uint32_t low;
    std::memcpy(&low, key + k, sizeof low);
    std::uint64_t word = low;
    if constexpr (kBytes % 8 == 6) {
      std::uint16_t high;
      std::memcpy(&high, key + k + 4, sizeof high);
      word |= std::uint64_t{high} << 32;
    }
    hash = (hash ^ word) * kMultiplier;
  }
  return hash;
}

// True when the kBytes bytes at key are all one value, compared in words (some overlapping)
// without a branch per word.
template <std::size_t kBytes>
bool IsOneValue(const unsigned char* key) {
  static_assert(kBytes >= 4);
  if constexpr (kBytes < 8) {
    const std::uint32_t fill = key[0] * 0x01010101U;
    std::uint32_t low, high;
    std::memcpy(&low, key, sizeof low);
    std::memcpy(&high, key + kBytes - 4, sizeof high);
    return ((low ^ fill) | (high ^ fill)) == 0;
  } else {
    const std::uint64_t fill = key[0] * 0x0101010101010101ULL;
    std::uint64_t diff = 0;
    for (std::size_t k = 0; k + 8 <= kBytes; k += 8) {
      std::uint64_t word;
      std::memcpy(&word, key + k, sizeof word);
      diff |= word ^ fill;
    }
    if constexpr (kBytes % 8 != 0) {
      std::uint64_t word;
      std::memcpy(&word, key + kBytes - 8, sizeof word);
      diff |= word ^ fill;
    }
    return diff == 0;
  }
}

struct Match {
  std::size_t length;    // kShortestUseless when no match was found
  std::size_t distance;  // 0 when no match was found
};

// The matcher's tables, made once for the largest input (pages of the chain heads, links and
// rings that a smaller input does not reach are never touched) and kept for the next call: a
// label page reaches megabytes of them, and fresh ones cost a page fault per 4 KB touched. The
// heads are all 0 between calls (a matcher clears the levels it used when it is done); the
// rest is written before it is read.
struct LzTables {
  std::unique_ptr<std::int32_t, void (*)(void*)> heads{
      static_cast<std::int32_t*>(
          std::calloc(static_cast<std::size_t>(kLevels) << kMaxBucketBits, sizeof(std::int32_t))),
      std::free};
  std::unique_ptr<std::int32_t[]> chains{new std::int32_t[kLevels * kChainSlots]};
  std::unique_ptr<std::int32_t[]> run_starts{new std::int32_t[kChainSlots]};
  std::unique_ptr<std::int32_t[]> run_ends{new std::int32_t[kChainSlots]};
  std::unique_ptr<std::uint64_t[]> prefix{new std::uint64_t[kHashSlots]};
};

// The tables kept between calls; a call takes them (or makes its own when another thread has
// them) and puts them back when done.
class KeptLzTables {
 public:
  ~KeptLzTables() { delete kept_.exchange(nullptr); }
  std::unique_ptr<LzTables> Take() {
    std::unique_ptr<LzTables> tables(kept_.exchange(nullptr));
    if (!tables) {
      tables = std::make_unique<LzTables>();
      if (!tables->heads) throw std::bad_alloc();
    }
    return tables;
  }
  void Keep(std::unique_ptr<LzTables> tables) { delete kept_.exchange(tables.release()); }

 private:
  std::atomic<LzTables*> kept_{nullptr};
};

KeptLzTables& KeptTables() {
  static KeptLzTables kept;
  return kept;
}

// The index over the input: hash chains of the positions before the one searched by their first
// 4 to 32 bytes (each level brought up to date when a search walks it), the byte runs, and
// polynomial prefix hashes of the bytes around the current position.
class LzMatcher {
 public:
  LzMatcher(const unsigned char* source, std::size_t count)
      : source_(source),
        count_(count),
        slots_(std::min(kChainSlots, std::bit_ceil(count))),
        prefix_slots_(std::min(kHashSlots, std::bit_ceil(count + 1))),
        bucket_bits_(std::clamp<unsigned>(static_cast<unsigned>(std::bit_width(count)),
                                          kMinBucketBits, kMaxBucketBits)),
        tables_(KeptTables().Take()),
        heads_(tables_->heads.get()),
        chains_(tables_->chains.get()),
        run_starts_(tables_->run_starts.get()),
        run_ends_(tables_->run_ends.get()),
        prefix_(tables_->prefix.get()),
        powers_{1} {
    prefix_[0] = 0;
  }
  ~LzMatcher() {
    for (int level = 0; level < kLevels; ++level)
      if (built_[level] != 0)
        std::memset(heads_ + (static_cast<std::size_t>(level) << bucket_bits_), 0,
                    sizeof(std::int32_t) << bucket_bits_);
    KeptTables().Keep(std::move(tables_));
  }
  LzMatcher(const LzMatcher&) = delete;
  LzMatcher& operator=(const LzMatcher&) = delete;

  // The best match at q, with candidates compared through hashes; the result is checked byte by
  // byte and, in the unlikely case a hash misled the search, found again by direct comparison.
  // Positions are searched in order; the chains and runs of the positions before q are brought
  // up to date as the search needs them.
  Match Find(std::size_t q) {
    TrackRuns(q);
    Match match = SearchFromTop(q, true);
    if (match.distance != 0 &&
        MatchLength(source_ + q, source_ + q - match.distance, 0, match.length) != match.length)
      match = SearchFromTop(q, false);
    expected_ = match.length;
    return match;
  }

 private:
  // Records the byte run of each position before `to` not yet recorded: where it starts, and
  // for the runs that have ended, where they end. Without a branch per position on its byte (a
  // coin toss on many bitmaps): starts are carried forward, ends back from each run's end.
  void TrackRuns(std::size_t to) {
    const std::size_t mask = slots_ - 1;
    const std::size_t oldest = to > slots_ ? to - slots_ : 0;  // older ones leave the rings
    std::size_t i = tracked_;
    if (i >= to) return;
    if (i == 0) run_starts_[i++] = 0;
    std::size_t open = open_run_;
    const std::size_t was_open = open;
    for (; i < to; ++i) {
      const std::size_t goes_on = 0 - std::size_t{source_[i] == source_[i - 1]};
      open = i ^ ((i ^ open) & goes_on);
      run_starts_[i & mask] = static_cast<std::int32_t>(open);
    }
    std::size_t end = open;
    for (std::size_t k = open; k > std::max(was_open, oldest);) {
      --k;
      const std::size_t goes_on = 0 - std::size_t{source_[k] == source_[k + 1]};
      end = (k + 1) ^ (((k + 1) ^ end) & goes_on);
      run_ends_[k & mask] = static_cast<std::int32_t>(end);
    }
    open_run_ = open;
    tracked_ = to;
  }

  // Adds the positions before q to the chain of their first kKeyBytes[level] bytes, from where
  // that chain was last brought up to date; positions out of reach of q are left out, as no
  // later search can use them. A level is built only as far as searches walk it: on inputs
  // where matches are short the longer keys are never indexed, and where they are long the
  // shorter ones are not. Each pass covers one level, so its head table stays in the cache.
  void BuildLevel(int level, std::size_t q) {
    const std::size_t from = std::max(built_[level], q - std::min(q, kMaxDistance));
    const std::size_t key = kKeyBytes[level];
    const std::size_t end = std::min(q, count_ >= key ? count_ - key + 1 : 0);
    built_[level] = std::max(built_[level], q);
    if (from >= end) return;
    switch (kKeyBytes[level]) {
      case 4:
        return InsertRange<4>(level, from, end);
      case 6:
        return InsertRange<6>(level, from, end);
      case 8:
        return InsertRange<8>(level, from, end);
      case 12:
        return InsertRange<12>(level, from, end);
      case 16:
        return InsertRange<16>(level, from, end);
      default:
        return InsertRange<32>(level, from, end);
    }
  }

  // Adds positions from..end - 1 to the chains of their first kBytes bytes (the key of `level`).
  template <std::size_t kBytes>
  void InsertRange(int level, std::size_t from, std::size_t end) {
    std::int32_t* heads = heads_ + (static_cast<std::size_t>(level) << bucket_bits_);
    std::int32_t* links = chains_ + static_cast<std::size_t>(level) * slots_;
    const unsigned shift = 64 - bucket_bits_;
    for (std::size_t i = from; i < end; ++i) {
      // The heads a later insert will update are fetched ahead: they are spread over a table
      // larger than the first-level cache, and the inserts would otherwise wait for each in turn.
      if (i + kPrefetchAhead < end)
        __builtin_prefetch(&heads[KeyHash<kBytes>(source_ + i + kPrefetchAhead) >> shift], 1);
      // A key of one byte repeated is only ever looked up on the first level.
      if (kBytes > kKeyBytes[0] && IsOneValue<kBytes>(source_ + i)) continue;
      std::int32_t& head = heads[KeyHash<kBytes>(source_ + i) >> shift];
      links[i & (slots_ - 1)] = head;
      head = static_cast<std::int32_t>(i + 1);
    }
  }

  // The head of the chain of position i's first kKeyBytes[level] bytes. Heads and links hold a
  // position + 1, 0 for none (so that untouched pages of the tables need no filling).
  std::int32_t& Head(int level, std::size_t i) {
    const unsigned char* key = source_ + i;
    std::uint64_t hash;
    switch (kKeyBytes[level]) {
      case 4:
        hash = KeyHash<4>(key);
        break;
      case 6:
        hash = KeyHash<6>(key);
        break;
      case 8:
        hash = KeyHash<8>(key);
        break;
      case 12:
        hash = KeyHash<12>(key);
        break;
      case 16:
        hash = KeyHash<16>(key);
        break;
      default:
        hash = KeyHash<32>(key);
        break;
    }
    const std::size_t bucket = static_cast<std::size_t>(hash >> (64 - bucket_bits_));
    return heads_[(static_cast<std::size_t>(level) << bucket_bits_) | bucket];
  }

  // The link from position i to the previous position of its chain on that level.
  std::int32_t& Chain(int level, std::size_t i) {
    return chains_[static_cast<std::size_t>(level) * slots_ + (i & (slots_ - 1))];
  }

  // Hash of the first `pos` bytes.
  std::uint64_t Prefix(std::size_t pos) {
    while (hashed_ < pos) {
      const std::uint64_t next =
          (MultiplyModulo(prefix_[hashed_ & (prefix_slots_ - 1)], kHashBase) + source_[hashed_] +
           1) %
          kModulus;
      ++hashed_;
      prefix_[hashed_ & (prefix_slots_ - 1)] = next;
    }
    return prefix_[pos & (prefix_slots_ - 1)];
  }

  std::uint64_t RangeHash(std::size_t start, std::size_t length) {
    const std::uint64_t end = Prefix(start + length);
    while (powers_.size() <= length) powers_.push_back(MultiplyModulo(powers_.back(), kHashBase));
    const std::uint64_t shifted = MultiplyModulo(Prefix(start), powers_[length]);
    return (end + kModulus - shifted) % kModulus;
  }

  // Length of the byte run from q on; each run is scanned once, from the first position looked at.
  std::size_t RunFrom(std::size_t q) {
    if (q < scanned_start_ || q >= scanned_end_) {
      std::size_t end = q + 1;
      while (end < count_ && source_[end] == source_[q]) ++end;
      scanned_start_ = q;
      scanned_end_ = end;
    }
    return scanned_end_ - q;
  }

  std::size_t RunStart(std::size_t position) const {
    return static_cast<std::size_t>(run_starts_[position & (slots_ - 1)]);
  }

  // End of the run holding a position before q. The run still open at q - 1 goes on through q's
  // run when q continues it.
  std::size_t RunEnd(std::size_t q, std::size_t position) {
    if (position < open_run_) return static_cast<std::size_t>(run_ends_[position & (slots_ - 1)]);
    return source_[q] == source_[q - 1] ? q + RunFrom(q) : q;
  }

  // The best match at q, looked for first among the candidates sharing the longest key that the
  // previous search's match covered (matches tend to be about as long from one search to the
  // next). Every candidate as long as a level's key is on that level's chain, so when the walk
  // from a level finds none, the match is shorter than its key and the next lower level is
  // walked only until a match one byte shorter turns up. Positions that start with a run of one
  // byte value are searched from the first level, a run at a time.
  Match SearchFromTop(std::size_t q, bool by_hash) {
    const std::size_t left = count_ - q;
    std::size_t ceiling = left + 1;  // no candidate matches this many bytes
    const std::size_t run = RunFrom(q);
    for (int start = kLevels - 1; start > 0; --start) {
      // A key of one byte repeated is on no chain but the first level's.
      if (kKeyBytes[start] > expected_ || kKeyBytes[start] > left || kKeyBytes[start] <= run)
        continue;
      const Match match = Search(q, by_hash, start, ceiling);
      if (match.distance != 0) return match;
      ceiling = kKeyBytes[start];
    }
    return Search(q, by_hash, 0, ceiling);
  }

  // The best match at q of at least the key length of level `start` (any length from the first
  // level) and shorter than `ceiling`, when no candidate matches `ceiling` bytes or more.
  // Walks the chain of q's first four bytes from the nearest position outwards. A candidate
  // counts only when it could be longer than the best so far: its distance and the bytes left
  // allow it, its first byte and the byte just past the best length agree, and its first best +
  // 1 bytes are equal (compared, or by hash when long). When q starts with a run of one byte value,
  // the candidates inside one earlier run of that value are taken together (RunSegment).
  Match Search(std::size_t q, bool by_hash, int start, std::size_t ceiling) {
    const std::size_t left = count_ - q;
    const std::size_t enough = std::min(left, ceiling - 1);  // no candidate can match more
    const std::size_t farthest = std::min(q, kMaxDistance);
    const std::size_t run = RunFrom(q);
    Match best{start == 0 ? kShortestUseless : kKeyBytes[start] - 1, 0};
    int level = start;
    std::size_t walked = 0;  // candidates up to this distance have been looked at
    BuildLevel(start, q);
    std::int32_t j = Head(start, q) - 1;
    while (j >= 0) {
      // A longer key once the best match covers it (not for a key that is one byte repeated:
      // runs are walked a run at a time on the first level).
      const int next = level + 1;
      if (next < kLevels && best.length >= kKeyBytes[next] && left >= kKeyBytes[next] &&
          run < kKeyBytes[next]) {
        level = next;
        BuildLevel(level, q);
        j = Head(level, q) - 1;
        while (j >= 0 && q - static_cast<std::size_t>(j) <= walked)
          j = Chain(level, static_cast<std::size_t>(j)) - 1;
        continue;
      }
      const std::size_t position = static_cast<std::size_t>(j);
      const std::size_t distance = q - position;
      if (distance > farthest) break;
      if (level == 0 && run >= 4 && source_[position] == source_[q] &&
          RunEnd(q, position) - position >= 4) {
        const std::size_t lowest = std::max(RunStart(position), q - farthest);
        RunSegment(q, run, left, lowest, position, &best);
        if (best.length == left) break;
        walked = q - lowest;
        j = Chain(0, lowest) - 1;
        // Matched q's whole run: the rest are found from the run's end (SearchPastRun).
        if (best.length >= run && run < left) {
          SearchPastRunFromTop(q, run, left, farthest, walked, by_hash, &best);
          break;
        }
        continue;
      }
      walked = distance;
      j = Chain(level, position) - 1;
      if (Consider(q, position, distance, left, by_hash, &best) && best.length >= enough) break;
    }
    return best;
  }

  // Takes the candidate at `position` when it matches more than the best so far. Its first byte
  // and the byte just past the best length must agree, then its first best + 1 bytes (compared,
  // or by hash when long). True when it was taken.
  bool Consider(std::size_t q, std::size_t position, std::size_t distance, std::size_t left,
                bool by_hash, Match* best) {
    const std::size_t cap = std::min(distance, left);
    if (cap <= best->length) return false;
    if (source_[position] != source_[q] ||
        source_[position + best->length] != source_[q + best->length])
      return false;
    // Short prefixes are compared directly (most candidates differ early); long ones by hash.
    const std::size_t wanted = best->length + 1;
    const std::size_t direct = by_hash ? std::min(wanted, kDirectCompare) : wanted;
    if (MatchLength(source_ + q, source_ + position, 0, direct) != direct) return false;
    if (direct < wanted && RangeHash(q, wanted) != RangeHash(position, wanted)) return false;
    best->length = MatchLength(source_ + q, source_ + position, wanted, cap);
    best->distance = distance;
    return true;
  }

  // The rest of the search at a q that starts with a run of R >= 4 bytes (followed by another
  // byte), once the best match covers the whole run and the candidates up to distance `walked`
  // have been looked at. Only a candidate whose own run is exactly R bytes long can match more:
  // its last three run bytes and the byte after are those at qq = q + R - 3, so the chains of
  // qq's keys hold it, at the same distance from qq as the candidate is from q. Walking them
  // passes over the many earlier runs of q's byte value that are too short or too long.
  // Starts from the top as SearchFromTop does: a candidate matching R - 3 bytes plus a level's
  // key length or more is on that level's chain of the bytes at q + R - 3.
  void SearchPastRunFromTop(std::size_t q, std::size_t R, std::size_t left, std::size_t farthest,
                            std::size_t walked, bool by_hash, Match* best) {
    const std::size_t shift = R - 3;
    std::size_t ceiling = left + 1;
    for (int start = kLevels - 1; start > 0; --start) {
      const std::size_t least = shift + kKeyBytes[start];  // a match from this level's chain
      if (least > expected_ || least > left || least <= best->length + 1) continue;
      Match match{least - 1, 0};
      SearchPastRun(q, R, left, farthest, walked, by_hash, start, ceiling, &match);
      if (match.distance != 0) {
        *best = match;
        return;
      }
      ceiling = least;
    }
    SearchPastRun(q, R, left, farthest, walked, by_hash, 0, ceiling, best);
  }

  void SearchPastRun(std::size_t q, std::size_t R, std::size_t left, std::size_t farthest,
                     std::size_t walked, bool by_hash, int start, std::size_t ceiling,
                     Match* best) {
    const std::size_t enough = std::min(left, ceiling - 1);  // no candidate can match more
    const std::size_t shift = R - 3;
    const std::size_t qq = q + shift;
    int level = start;
    BuildLevel(start, q);
    std::int32_t j = Head(start, qq) - 1;
    while (j >= 0) {
      const int next = level + 1;
      if (next < kLevels && best->length >= shift + kKeyBytes[next] &&
          left >= shift + kKeyBytes[next]) {
        level = next;
        BuildLevel(level, q);
        j = Head(level, qq) - 1;
        while (j >= 0 && qq - static_cast<std::size_t>(j) <= walked)
          j = Chain(level, static_cast<std::size_t>(j)) - 1;
        continue;
      }
      const std::size_t end = static_cast<std::size_t>(j);  // the candidate's run end - 2
      const std::size_t distance = qq - end;
      if (distance > farthest) break;
      j = Chain(level, end) - 1;
      if (distance <= walked) continue;
      walked = distance;
      // Candidates closer than R bytes cannot beat the best; others need a run of R or more.
      if (end < shift || RunStart(end) > end - shift) continue;
      if (Consider(q, end - shift, distance, left, by_hash, best) && best->length >= enough) return;
    }
  }

  // The candidates lowest..highest, all inside one run of q's byte value ending at e, taken in
  // order of distance as the walk would take them. Position highest - t has distance d0 + t and
  // a run of r0 + t bytes; it matches min(distance, left, c) bytes, c being its run when that is
  // shorter than q's run R, R when it is longer, and R plus whatever follows both runs when the
  // two are equally long. That rises with t before and after the one equal-run position, so each
  // stretch is settled by its largest value and the first t reaching it.
  void RunSegment(std::size_t q, std::size_t R, std::size_t left, std::size_t lowest,
                  std::size_t highest, Match* best) {
    const std::size_t e = RunEnd(q, highest);
    const std::size_t d0 = q - highest;
    const std::size_t r0 = e - highest;
    const std::size_t last = highest - lowest;  // the largest t
    std::size_t value = best->length;
    std::size_t found = 0;
    bool improved = false;
    auto consider = [&](std::size_t v, std::size_t t) {
      if (v > value) {
        value = v;
        found = t;
        improved = true;
      }
    };
    if (r0 < R) {  // runs shorter than q's: min(left, min(d0, r0) + t)
      const std::size_t end = std::min(last, R - r0 - 1);
      const std::size_t m = std::min(d0, r0);
      const std::size_t v = std::min(left, m + end);
      consider(v, v < left ? end : (left > m ? left - m : 0));
    }
    if (r0 <= R && R - r0 <= last) {  // the run as long as q's: the match may go on past it
      const std::size_t t = R - r0;
      const std::size_t cap = std::min(d0 + t, left);
      if (cap > value) {
        std::size_t length = std::min(cap, R);
        if (cap > R) length = MatchLength(source_ + q, source_ + highest - t, R, cap);
        consider(length, t);
      }
    }
    const std::size_t longer = r0 > R ? 0 : R - r0 + 1;
    if (longer <= last) {  // runs longer than q's: min(d0 + t, left, R)
      const std::size_t v = std::min({d0 + last, left, R});
      consider(v, std::max(longer, v > d0 ? v - d0 : std::size_t{0}));
    }
    if (improved) {
      best->length = value;
      best->distance = d0 + found;
    }
  }

  const unsigned char* source_;
  std::size_t count_;
  std::size_t slots_;         // positions the chain and run rings hold (a power of two)
  std::size_t prefix_slots_;  // prefix hashes the hash ring holds (a power of two)
  unsigned bucket_bits_;      // each level has 2^bucket_bits_ chains
  std::unique_ptr<LzTables> tables_;
  std::int32_t* heads_;                // newest position + 1 of each chain
  std::int32_t* chains_;               // previous position of the same chain, by level
  std::int32_t* run_starts_;           // start of each position's byte run
  std::int32_t* run_ends_;             // end of each position's run, once it ended
  std::uint64_t* prefix_;              // prefix hashes by length, a ring around q
  std::vector<std::uint64_t> powers_;  // kHashBase^length, as far as needed so far
  std::size_t built_[kLevels] = {};    // each level's chains hold the positions before this
  std::size_t expected_ = 0;           // length of the previous search's match
  std::size_t hashed_ = 0;             // longest prefix hashed so far
  std::size_t tracked_ = 0;            // the runs of the positions before this are recorded
  std::size_t open_run_ = 0;           // start of the run going on at the last position recorded
  std::size_t scanned_start_ = 0;      // the run last scanned by RunFrom: [start, end)
  std::size_t scanned_end_ = 0;
};

unsigned char RarestByte(const unsigned char* source, std::size_t count) {
  std::size_t counts[256] = {};
  for (std::size_t i = 0; i < count; ++i) ++counts[source[i]];
  unsigned rarest = 0;
  for (unsigned value = 1; value < 256; ++value)
    if (counts[value] < counts[rarest]) rarest = value;
  return static_cast<unsigned char>(rarest);
}

}  // namespace

std::size_t MatchLength(const unsigned char* a, const unsigned char* b, std::size_t start,
                        std::size_t limit) {
  std::size_t i = start;
  while (i + 8 <= limit) {
    std::uint64_t x, y;
    std::memcpy(&x, a + i, sizeof x);
    std::memcpy(&y, b + i, sizeof y);
    if (x != y) return i + static_cast<std::size_t>(__builtin_ctzll(x ^ y) / 8);
    i += 8;
  }
  while (i < limit && a[i] == b[i]) ++i;
  return i;
}

int WriteVarint7(std::uint32_t value, unsigned char* output) {
  int groups = 1;
  while (groups < 5 && (value >> (7 * groups)) != 0) ++groups;
  for (int i = groups - 1; i >= 0; --i) {
    unsigned char byte = static_cast<unsigned char>((value >> (7 * i)) & 0x7F);
    if (i > 0) byte |= 0x80;
    *output++ = byte;
  }
  return groups;
}

std::size_t CompressLzGraphic(const unsigned char* source, unsigned char* destination,
                              std::size_t count, std::size_t capacity) {
  if (count == 0 || source == nullptr || destination == nullptr ||
      capacity < LzCompressBound(count) || count > kMaxInputBytes)
    return 0;
  try {
    LzMatcher matcher(source, count);
    const unsigned char escape = RarestByte(source, count);
    std::size_t out = 0;
    destination[out++] = escape;
    std::size_t q = 0;
    while (count - q > kLiteralTail) {
      const Match match = matcher.Find(q);
      if (match.distance != 0 && IsWorthTaking(match.length, match.distance)) {
        destination[out++] = escape;
        out += static_cast<std::size_t>(
            WriteVarint7(static_cast<std::uint32_t>(match.length), destination + out));
        out += static_cast<std::size_t>(
            WriteVarint7(static_cast<std::uint32_t>(match.distance), destination + out));
        q += match.length;
        continue;
      }
      destination[out++] = source[q];
      if (source[q] == escape) destination[out++] = 0x00;
      ++q;
    }
    for (; q < count; ++q) {
      destination[out++] = source[q];
      if (source[q] == escape) destination[out++] = 0x00;
    }
    return out;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

}  // namespace pella::graphics
