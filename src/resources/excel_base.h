#pragma once

namespace cubefill {

// Base of every configuration record (spreadsheet-derived tables). A record declares its fields once in
// a `template <class Archive> void serialize(Archive& ar)` member; the binary and XML forms both use it.
class ExcelBase {
  public:
    virtual ~ExcelBase() = default;
    // Fills the record with template rows; for the data tools, never called at run time.
    virtual void Construction() {}
    // Builds the record's lookup tables after loading.
    virtual void Init() {}

    template <class Archive>
    void serialize(Archive& /*ar*/) {}
};

}  // namespace cubefill
