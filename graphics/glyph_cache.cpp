#include "graphics/glyph_cache.h"

#include <algorithm>
#include <bit>

namespace orb {

size_t GlyphCache::Hash::operator()(const GlyphKey& k) const {
    uint64_t h = (static_cast<uint64_t>(k.screenWidth) << 20) ^
                 (static_cast<uint64_t>(k.font) << 9) ^ (uint64_t{k.vertical} << 8) ^ k.code;
    for (double d : {k.along, k.across, k.pen})
        h = (h ^ std::bit_cast<uint64_t>(d)) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h ^ (h >> 29));
}

const GlyphPixels* GlyphCache::find(const GlyphKey& key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    it->second.lastUse = ++uses_;
    return &it->second.pixels;
}

const GlyphPixels* GlyphCache::keep(const GlyphKey& key, GlyphPixels pixels) {
    const size_t size = pixels.at.size();
    if (size > mostPixels_) return nullptr;
    while (!entries_.empty() && pixels_ + size > mostPixels_)
        dropOldest();
    pixels_ += size;
    Entry& e = entries_[key];
    e.pixels = std::move(pixels);
    e.lastUse = ++uses_;
    return &e.pixels;
}

void GlyphCache::setLimit(size_t mostPixels) {
    mostPixels_ = mostPixels;
    while (!entries_.empty() && pixels_ > mostPixels_)
        dropOldest();
}

void GlyphCache::dropOldest() {
    auto oldest =
        std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
            return a.second.lastUse < b.second.lastUse;
        });
    pixels_ -= oldest->second.pixels.at.size();
    entries_.erase(oldest);
}

} // namespace orb
