#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/scene/object.h"
#include "resources/asset_bundle_config.h"
#include "resources/resource_item.h"

namespace cubefill {

// The bundle catalogue's rows, indexed by key CRC, kept as the stored record they came from.
//
// A catalogue of ten thousand levels holds some 30,000 rows and the game needs a handful of them before
// its first frame; building every row's strings and item at start-up cost most of the start. So reading
// a catalogue checks the whole record exactly as decoding it would (the same errors, word for word) but
// only notes where each row starts; a row becomes a ResourceItem on its first lookup and stays one (the
// item's address is stable until Clear). The rows are read from the catalogue's text asset itself, not
// from a copy (copying 4 MB into fresh pages cost 2 ms of the start): a row not built before the asset is
// destroyed (its bundle unloaded with its assets) is logged and reads as absent.
class BundleCatalogue {
  public:
    enum class AddResult { Added, Broken, Duplicate };

    // Adds the rows of one stored catalogue (the text of an AssetBundleConfig record as
    // BinarySerializeOption writes it). Broken, with *error set, when the bytes are not such a record:
    // nothing is added. Duplicate when a row's key is already taken (by an earlier row of this record or of
    // an earlier one): the rows before it stay, the rest are dropped and *duplicate receives that row.
    AddResult Add(const engine::TextAsset& text, std::string* error, ABBase* duplicate);

    // The row of a key, built on the first lookup; null when the catalogue has no such key.
    ResourceItem* Find(uint32_t crc);
    size_t Size() const { return rows_.size(); }
    void Clear();

  private:
    struct Row {
        uint32_t crc;
        uint32_t source;
        uint32_t offset;
    };
    // Open addressing over a power-of-two table; row is the row index plus one, 0 marks a free slot.
    struct Slot {
        uint32_t crc = 0;
        uint32_t row = 0;
    };

    // Checks the record and appends its rows to rows_ (without indexing them); on failure rows_ is as
    // it was and *error holds the reason.
    bool Scan(std::span<const uint8_t> bytes, uint32_t source, std::string* error);
    bool ReadRow(const Row& row, ABBase* out) const;
    // The row index of a key, or -1.
    int64_t IndexOf(uint32_t crc) const;
    void Insert(uint32_t crc, uint32_t rowIndex);
    void Reserve(size_t rows);
    uint32_t SlotOf(uint32_t crc) const { return (crc * 0x9E3779B1u) >> shift_; }

    std::vector<engine::Ref<const engine::TextAsset>> sources_;
    std::vector<Row> rows_;
    std::vector<std::unique_ptr<ResourceItem>> items_;
    std::vector<Slot> slots_;
    uint32_t shift_ = 32;
};

}  // namespace cubefill
