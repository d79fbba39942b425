#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One attribute column of a source: a type code (1 numeric, 3 text) and a name.
struct AttributeColumn {
    int32_t type = 0;
    std::string name;
};

// The attribute columns of a source's objects.
class AttributeSchema {
public:
    virtual ~AttributeSchema() = default;
    // Index of the first column named exactly name (case-sensitive), -1 when none.
    virtual int32_t FindColumn(std::string_view name) const = 0;
    // Column index, which must be below ColumnCount().
    virtual const AttributeColumn* GetColumn(int32_t index) const = 0;
    virtual int32_t ColumnCount() const = 0;
};

// The schema of the overlay layers: a plain list of columns.
class AttributeColumns : public AttributeSchema {
public:
    explicit AttributeColumns(int32_t capacity = 1);

    int32_t FindColumn(std::string_view name) const override;
    const AttributeColumn* GetColumn(int32_t index) const override;
    int32_t ColumnCount() const override { return static_cast<int32_t>(columns_.size()); }

    void AddColumn(int32_t type, std::string_view name);

private:
    std::vector<AttributeColumn> columns_;
};
