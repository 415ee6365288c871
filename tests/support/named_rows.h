// Tables of test cases whose rows carry a `name`: the name is what GoogleTest
// prints for a row and what it calls the row's test case. A test file brings
// both in with `using named_rows::PrintTo; using named_rows::RowName;` in the
// namespace of its row types, where GoogleTest looks for them.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace named_rows {

template <typename Row>
    requires requires(const Row& row) { row.name; }
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

template <typename Row>
std::string RowName(const testing::TestParamInfo<Row>& info)
{
    return info.param.name;
}

}  // namespace named_rows
