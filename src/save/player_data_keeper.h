#pragma once

#include <string>

#include "engine/store/settings_store.h"
#include "save/player_data.h"

namespace cubefill {

// Keeps the run's PlayerData and its stored copy in step, so that progress is never written over
// unread: the record is written only over a stored one this run has read (or found absent).
//
// - A store that could not be read at start (not openable yet, a read that failed) leaves the run on a
//   fresh record; the first save that finds the store readable reads the stored record first and merges
//   it into the run's (MergePlayerData: the higher level, the union of unlocked models), then writes.
// - Before each write the stored text is compared with what this run last read or wrote; a different
//   one was written by someone else (another copy of the game) and is merged in the same way, so a
//   newer record is never replaced by an older one. Each write raises saveCount past both.
// - A store open only for reading is read, and saves fail (the store tells the player).
class PlayerDataKeeper {
  public:
    // The game's store unless another is given; it must outlive the keeper.
    explicit PlayerDataKeeper(engine::SettingsStore* store = nullptr) : store_(store) {}

    // The stored record, or a fresh one when none is stored or the store cannot be read now.
    PlayerData Load();
    // Merges a stored record this run has not seen into data, then stores data. False when nothing
    // could be written (the reason is logged; data is kept and the next save tries again).
    bool Save(PlayerData& data);
    // Whether the stored record has been read (or found absent) in this run.
    bool StoredRecordRead() const { return read_; }

  private:
    enum class Stored { Absent, Same, Read, Failed };
    engine::SettingsStore& Store();
    // Reads the stored record into `stored` unless it is the text this run knows already.
    Stored ReadStored(PlayerData& stored);

    engine::SettingsStore* store_;
    bool read_ = false;
    bool toldUnread_ = false;
    std::string known_;  // the stored text as this run last read or wrote it
};

}  // namespace cubefill
