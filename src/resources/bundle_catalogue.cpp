/*
 * Indexes the rows of stored bundle catalogues by CRC and turns a row into a ResourceItem only
 * when it is asked for. Add has Scan validate the record and append a Row per entry, then enters
 * those rows in a hash table. Find goes from CRC to slot to row index, and ReadRow decodes the row
 * from its text asset at the noted offset. rows_ and items_ share one index and a Row's source is
 * an index into sources_, so the three must stay in step.
 */
#include "resources/bundle_catalogue.h"

#include <exception>

#include "engine/core/log.h"
#include "resources/binary_serialize_option.h"
#include "resources/bounded_binary_archive.h"
#include "resources/record_type.h"

namespace cubefill {

namespace {

// Passes over a string as the archive's string loader reads one: the same count check and charge.
void SkipString(BoundedBinaryInputArchive& ar) {
    const std::size_t size = ar.ReadCount(sizeof(char));
    ar.Charge(size);
    ar.Skip(size);
}

}  // namespace

BundleCatalogue::AddResult BundleCatalogue::Add(const engine::TextAsset& text, std::string* error,
                                                ABBase* duplicate) {
    const std::span<const uint8_t> bytes = text.Bytes();
    const size_t before = rows_.size();
    // The index the asset will have once it is pushed below; a broken record pushes nothing, and
    // Scan has by then removed the rows that named it.
    const auto source = static_cast<uint32_t>(sources_.size());
    if (!Scan(bytes, source, error)) return AddResult::Broken;
    sources_.emplace_back(&text);

    // Makes room for all the new rows at once: the probe loops end only at a free slot or a match,
    // so a slot must be free before each Insert.
    Reserve(rows_.size());
    for (size_t i = before; i < rows_.size(); ++i) {
        if (IndexOf(rows_[i].crc) >= 0) {
            if (duplicate) ReadRow(rows_[i], duplicate);
            // Row i is not in the table yet, so cutting here leaves no slot pointing past the end.
            // With 100 rows before and a clash at i = 103, rows 100 to 102 stay and Size is 103.
            rows_.resize(i);
            items_.resize(i);
            return AddResult::Duplicate;
        }
        Insert(rows_[i].crc, static_cast<uint32_t>(i));
    }
    items_.resize(rows_.size());
    return AddResult::Added;
}

// Mirrors BinarySerializeOption::FromBinary<AssetBundleConfig> and the archive's loaders for the
// record's fields (Path, Crc, ABName, AssetName, ABDependance), so a broken catalogue gives the message
// decoding it would.
bool BundleCatalogue::Scan(std::span<const uint8_t> bytes, uint32_t source, std::string* error) {
    const size_t before = rows_.size();
    std::string why;
    try {
        if (bytes.size() > BinarySerializeOption::kMaxRecordBytes) {
            why = "record data of " + std::to_string(bytes.size()) + " bytes is over the limit of " +
                  std::to_string(BinarySerializeOption::kMaxRecordBytes);
        } else {
            BoundedBinaryInputArchive ar(bytes);
            std::string stored;
            ar(stored);
            const std::string wanted = RecordTypeName<AssetBundleConfig>();
            if (stored != wanted) {
                why = "the data holds a " + (stored.size() > 200 ? stored.substr(0, 200) + "..." : stored) +
                      ", not a " + wanted;
            } else {
                const std::size_t count = ar.ReadCount(bounded_binary_detail::MinEncodedSize<ABBase>());
                BoundedBinaryInputArchive::NestingScope rowsScope(ar);
                // No ABBase is built here, but the charge a decode would make is still made, so
                // the same limit gives the same error.
                ar.Charge(count * sizeof(ABBase));
                rows_.reserve(before + count);
                for (std::size_t i = 0; i < count; ++i) {
                    // The position is noted before any field is read, since ReadRow starts
                    // decoding at the row's first byte.
                    Row row{0, source, static_cast<uint32_t>(ar.Position())};
                    SkipString(ar);  // Path: the key itself, which the game looks up by CRC only
                    ar(row.crc);
                    SkipString(ar);  // ABName
                    SkipString(ar);  // AssetName
                    const std::size_t dependencies =
                        ar.ReadCount(bounded_binary_detail::MinEncodedSize<std::string>());
                    BoundedBinaryInputArchive::NestingScope dependenciesScope(ar);
                    ar.Charge(dependencies * sizeof(std::string));
                    for (std::size_t d = 0; d < dependencies; ++d) SkipString(ar);
                    rows_.push_back(row);
                }
                if (ar.Remaining() != 0)
                    why = std::to_string(ar.Remaining()) + " bytes left over after the record";
                else
                    return true;
            }
        }
    } catch (const std::exception& e) {
        why = e.what();
    } catch (...) {
        why = "unknown decoding error";
    }
    rows_.resize(before);
    if (error) *error = why;
    return false;
}

bool BundleCatalogue::ReadRow(const Row& row, ABBase* out) const {
    const engine::TextAsset* text = sources_[row.source].Get();
    if (!text) {
        engine::Log::Error("AssetBundleConfig was unloaded: the row of crc " + std::to_string(row.crc) +
                           " is gone");
        return false;
    }
    try {
        BoundedBinaryInputArchive ar(text->Bytes());
        ar.Skip(row.offset - ar.Position());
        ar(*out);
        return true;
    } catch (const std::exception& e) {
        // Scan checked the row with the same loaders; this would be a fault of the catalogue itself.
        engine::Log::Error("AssetBundleConfig row at byte " + std::to_string(row.offset) +
                           " is unreadable: " + e.what());
        return false;
    }
}

// A failed read leaves the item null, so the next lookup tries again; a built item no longer needs
// its text asset.
ResourceItem* BundleCatalogue::Find(uint32_t crc) {
    const int64_t index = IndexOf(crc);
    if (index < 0) return nullptr;
    std::unique_ptr<ResourceItem>& item = items_[static_cast<size_t>(index)];
    if (!item) {
        ABBase row;
        if (!ReadRow(rows_[static_cast<size_t>(index)], &row)) return nullptr;
        item = std::make_unique<ResourceItem>();
        item->m_Crc = row.Crc;
        item->m_AssetName = std::move(row.AssetName);
        item->m_ABName = std::move(row.ABName);
        item->m_DependAssetBundle = std::move(row.ABDependance);
    }
    return item.get();
}

void BundleCatalogue::Clear() {
    sources_.clear();
    rows_.clear();
    items_.clear();
    slots_.clear();
    // Goes with the empty table, for which IndexOf returns before SlotOf could shift a 32-bit
    // value by 32, which is undefined.
    shift_ = 32;
}

int64_t BundleCatalogue::IndexOf(uint32_t crc) const {
    if (slots_.empty()) return -1;
    const uint32_t mask = static_cast<uint32_t>(slots_.size()) - 1;
    for (uint32_t at = SlotOf(crc);; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        // Slots are not freed one by one, so a free slot ends the search. The test is on row, not
        // crc, because 0 is a possible CRC.
        if (slot.row == 0) return -1;
        if (slot.crc == crc) return static_cast<int64_t>(slot.row) - 1;
    }
}

void BundleCatalogue::Insert(uint32_t crc, uint32_t rowIndex) {
    const uint32_t mask = static_cast<uint32_t>(slots_.size()) - 1;
    uint32_t at = SlotOf(crc);
    while (slots_[at].row != 0) at = (at + 1) & mask;
    slots_[at] = Slot{crc, rowIndex + 1};
}

// Keeps the table at most half full, so probes stay short; rehashes the rows indexed so far.
void BundleCatalogue::Reserve(size_t rows) {
    // For 30,000 rows the loop stops at 65,536 slots and 16 bits, so shift_ becomes 16 and SlotOf
    // keeps the top 16 bits of the product.
    size_t capacity = 16;
    uint32_t bits = 4;
    while (capacity < rows * 2) {
        capacity *= 2;
        ++bits;
    }
    if (capacity <= slots_.size()) return;
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(capacity, Slot{});
    // Insert works on slots_ and shift_, so both must be the new ones before the old rows go back
    // in.
    shift_ = 32 - bits;
    for (const Slot& slot : old)
        if (slot.row != 0) Insert(slot.crc, slot.row - 1);
}

}  // namespace cubefill
