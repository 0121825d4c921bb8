/*
 * Finds texts by a linear scan and stamps each use from one counter; keep drops the smallest
 * stamps first. A pointer from find can dangle after the next keep.
 */
#include "graphics/text_cache.h"

#include <algorithm>

namespace orb {

const TextPixels* TextCache::find(const TextKey& key) {
    for (Entry& e : entries_)
        if (e.key == key) {
            e.lastUse = ++uses_;
            return &e.pixels;
        }
    return nullptr;
}

void TextCache::keep(TextKey key, TextPixels pixels) {
    if (pixels.at.size() > kMostPixels) return;
    while (!entries_.empty() && pixels_ + pixels.at.size() > kMostPixels) {
        auto oldest =
            std::min_element(entries_.begin(), entries_.end(),
                             [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
        pixels_ -= oldest->pixels.at.size();
        // Order carries no meaning, so the last entry fills the gap, unless it is the one leaving.
        if (oldest != entries_.end() - 1) *oldest = std::move(entries_.back());
        entries_.pop_back();
    }
    pixels_ += pixels.at.size();
    entries_.push_back({std::move(key), std::move(pixels), ++uses_});
}

} // namespace orb
