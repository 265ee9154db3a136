#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "core/singleton.h"
#include "engine/core/log.h"
#include "resources/binary_serialize_option.h"
#include "resources/excel_base.h"

namespace cubefill {

// Registry of the configuration records read so far, by asset path: each record is read at most once.
// A failed read is registered too (as an empty entry), so it is not retried.
class ConfigManager : public Singleton<ConfigManager> {
  public:
    // Reads the record stored at path, runs its Init() and registers it (an exception from Init reaches
    // the caller and nothing is registered). A path read before is not read again.
    template <class T>
    T* LoadData(const std::string& path);
    // The registered record of path, reading it first when needed; null when it is not a T.
    template <class T>
    T* FindData(const std::string& path);

    const std::unordered_map<std::string, std::unique_ptr<ExcelBase>>& AllExcelData() const {
        return m_AllExcelData;
    }
    // Tests run in one process: forget every registered record.
    void ResetForTesting() { m_AllExcelData.clear(); }

  private:
    std::unordered_map<std::string, std::unique_ptr<ExcelBase>> m_AllExcelData;
};

template <class T>
T* ConfigManager::LoadData(const std::string& path) {
    if (path.empty()) return nullptr;
    if (auto it = m_AllExcelData.find(path); it != m_AllExcelData.end()) {
        engine::Log::Error("重复加载配置文件:" + path);
        return dynamic_cast<T*>(it->second.get());
    }
    std::unique_ptr<T> record = BinarySerializeOption::BinaryDeserialize<T>(path);
    if (record) record->Init();
    T* result = record.get();
    m_AllExcelData[path] = std::move(record);
    return result;
}

template <class T>
T* ConfigManager::FindData(const std::string& path) {
    if (path.empty()) return nullptr;
    if (auto it = m_AllExcelData.find(path); it != m_AllExcelData.end())
        return dynamic_cast<T*>(it->second.get());
    return LoadData<T>(path);
}

}  // namespace cubefill
