/*
 * Loads the run's record and saves it without overwriting stored progress the run has not seen.
 * Load and Save both go through ReadStored, which compares the stored text with known_ and reports
 * one of four outcomes. Save merges on Read, goes on to write or stage after every outcome but
 * Failed, and on Failed leaves the store's record alone. read_ and known_ carry what the run has
 * seen from one call to the next.
 */
#include "save/player_data_keeper.h"

#include <optional>

#include "core/logger.h"
#include "save/save_data_utility.h"

namespace cubefill {

engine::SettingsStore& PlayerDataKeeper::Store() {
    return store_ ? *store_ : engine::SettingsStore::Default();
}

PlayerDataKeeper::Stored PlayerDataKeeper::ReadStored(PlayerData& stored) {
    engine::SettingsStore& store = Store();
    std::optional<std::string> text;
    if (!store.TryGetString(PlayerDataName, text)) return Stored::Failed;
    if (!text || text->empty()) return Stored::Absent;
    if (read_ && *text == known_) return Stored::Same;
    // An unreadable text is set aside (the key is then absent); a repaired one replaces it.
    stored = SaveDataUtility::LoadDataFromStoredText(PlayerDataName, *text, PlayerData{}, store);
    if (!store.HasKey(PlayerDataName)) return Stored::Absent;
    // The load may have put a repaired text in place of the old one, so the text is fetched again;
    // remembering the old one would make the next save see a foreign change.
    std::optional<std::string> now;
    if (store.TryGetString(PlayerDataName, now) && now) known_ = *now;
    return Stored::Read;
}

PlayerData PlayerDataKeeper::Load() {
    PlayerData stored;
    switch (ReadStored(stored)) {
        case Stored::Read:
            read_ = true;
            return stored;
        case Stored::Absent:
        case Stored::Same:
            read_ = true;
            // With known_ empty, any text a later save finds counts as unseen and is merged.
            known_.clear();
            return PlayerData{};
        case Stored::Failed:
            break;
    }
    read_ = false;
    Logger::Warning(
        "the stored progress cannot be read now; playing from a fresh record, which is merged "
        "with the stored one once it can be read");
    return PlayerData{};
}

bool PlayerDataKeeper::Save(PlayerData& data) {
    engine::SettingsStore& store = Store();
    const bool writable = store.EnsureWritable();
    PlayerData stored;
    const Stored found = store.IsOpen() ? ReadStored(stored) : Stored::Failed;
    if (found == Stored::Failed) {
        // Nothing is staged: a store that opens later must be read before it is written.
        if (!toldUnread_)
            Logger::Error("cannot save " + std::string(PlayerDataName) +
                          ": the stored record cannot be read, so it is not written over; the next save "
                          "retries");
        toldUnread_ = true;
        return false;
    }
    toldUnread_ = false;
    if (found == Stored::Read) {
        if (!read_) {
            Logger::Warning("the stored progress (level " + std::to_string(stored.levelId) +
                            ") was read late; it is merged with this run's (level " +
                            std::to_string(data.levelId) + ")");
        } else {
            Logger::Warning(
                "the stored progress changed since this run read it (another copy of the game "
                "saved it, save " +
                std::to_string(stored.saveCount) + "); it is merged with this run's");
        }
        MergePlayerData(data, stored);
    }
    read_ = true;
    // stored keeps saveCount 0 unless ReadStored filled it, so a count of 7 becomes 8; had another
    // copy stored 9, it becomes 10.
    data.saveCount = std::max(data.saveCount, stored.saveCount) + 1;
    // Has to match the stored text byte for byte, or the next save would take this run's own
    // record for someone else's.
    known_ = SaveDataUtility::ToJsonText(data);
    if (!writable) {
        // Staged for when the store can be written; the store has told the player.
        store.SetString(PlayerDataName, known_);
        return false;
    }
    return SavePlayerData(data, store);
}

}  // namespace cubefill
