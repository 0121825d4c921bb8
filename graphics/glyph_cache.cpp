/*
 * Looks up stroked glyphs through a hash index of entry numbers; each entry points at its run of
 * offsets in one shared pool. A glyph that find() misses can be handed to keep(). Both stamp
 * entries from one use counter, and those stamps decide which glyphs go when the pool would pass
 * its limit.
 */
#include "graphics/glyph_cache.h"

#include <algorithm>
#include <bit>
#include <numeric>

namespace orb {

namespace {

uint64_t hashOf(const GlyphKey& k) {
    // The code fills bits 0-7, the direction bit 8 and a font number below 2048 bits 9-19, so
    // these fields do not overlap.
    uint64_t h = (static_cast<uint64_t>(k.screenWidth) << 20) ^
                 (static_cast<uint64_t>(k.font) << 9) ^ (uint64_t{k.vertical} << 8) ^ k.code;
    for (double d : {k.along, k.across, k.pen})
        h = (h ^ std::bit_cast<uint64_t>(d)) * 0x9E3779B97F4A7C15ull;
    // slotOf() uses only the low bits, and products carry only upward, so the high bits are folded
    // back down.
    return h ^ (h >> 29);
}

} // namespace

// The slot that holds the key's entry, or the empty slot where it would go.
size_t GlyphCache::slotOf(const GlyphKey& key) const {
    // The index must not be empty and its size must be a power of two; the search ends because
    // some slot is always empty.
    const size_t mask = index_.size() - 1;
    for (size_t slot = hashOf(key) & mask;; slot = (slot + 1) & mask)
        if (index_[slot] == kEmpty || entries_[index_[slot]].key == key) return slot;
}

bool GlyphCache::find(const GlyphKey& key, GlyphPixels& pixels) {
    if (index_.empty()) return false;
    const uint32_t number = index_[slotOf(key)];
    if (number == kEmpty) return false;
    Entry& e = entries_[number];
    e.lastUse = ++uses_;
    // The span points into pool_, so a setLimit() that shrinks the pool ends its validity too.
    pixels.at = {pool_.data() + e.first, e.count};
    pixels.left = e.left;
    pixels.top = e.top;
    pixels.width = e.width;
    pixels.height = e.height;
    return true;
}

bool GlyphCache::keep(const GlyphKey& key, const std::vector<uint32_t>& at,
                      const GlyphPixels& box) {
    // This also keeps the unsigned subtraction below from wrapping.
    if (at.size() > mostPixels_) return false;
    // Past the limit, the older half of what fits goes in one sweep.
    if (pool_.size() + at.size() > mostPixels_) keepNewest((mostPixels_ - at.size()) / 2);
    entries_.push_back({key, static_cast<uint32_t>(pool_.size()), static_cast<uint32_t>(at.size()),
                        static_cast<int16_t>(box.left), static_cast<int16_t>(box.top),
                        static_cast<int16_t>(box.width), static_cast<int16_t>(box.height),
                        ++uses_});
    pool_.insert(pool_.end(), at.begin(), at.end());
    // At most half the slots in use: a search ends within a few.
    if (entries_.size() * 2 > index_.size()) {
        rebuildIndex();
    } else {
        index_[slotOf(key)] = static_cast<uint32_t>(entries_.size() - 1);
    }
    return true;
}

void GlyphCache::setLimit(size_t mostPixels) {
    mostPixels_ = mostPixels;
    if (pool_.size() > mostPixels_) keepNewest(mostPixels_);
}

void GlyphCache::rebuildIndex() {
    // At 33 entries a 64-slot index is over half full, so it grows to bit_ceil(132) = 256.
    index_.assign(std::bit_ceil(std::max<size_t>(64, entries_.size() * 4)), kEmpty);
    for (size_t i = 0; i < entries_.size(); ++i)
        index_[slotOf(entries_[i].key)] = static_cast<uint32_t>(i);
}

void GlyphCache::keepNewest(size_t pixels) {
    std::vector<size_t> order(entries_.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return entries_[a].lastUse > entries_[b].lastUse; });
    size_t total = 0, kept = 0;
    // Stops at the first glyph that does not fit, even if an older, smaller one would.
    while (kept < order.size() && total + entries_[order[kept]].count <= pixels)
        total += entries_[order[kept++]].count;
    order.resize(kept);
    std::sort(order.begin(), order.end()); // in the order they were kept
    std::vector<Entry> entries;
    std::vector<uint32_t> pool;
    entries.reserve(kept);
    pool.reserve(total);
    for (size_t i : order) {
        Entry e = entries_[i];
        const auto from = pool_.begin() + e.first;
        e.first = static_cast<uint32_t>(pool.size());
        pool.insert(pool.end(), from, from + e.count);
        entries.push_back(e);
    }
    entries_ = std::move(entries);
    pool_ = std::move(pool);
    // Entries were renumbered, so the old index is useless.
    rebuildIndex();
}

} // namespace orb
