// Each family of results is a type of its own: a result cannot be compared
// with one of another family, nor with a bare number, so a check against the
// wrong family's value does not compile. The values that become exit
// statuses keep their numbers.
#include <concepts>

#include "access/reading.h"
#include "files/config_file.h"
#include "files/dive_data_file.h"
#include "files/logbook_lock.h"
#include "files/safe_file.h"
#include "tables/dive_tables.h"

namespace {

template <typename A, typename... Others>
constexpr bool comparable_with_none() {
  return (!std::equality_comparable_with<A, Others> && ...) &&
         !std::equality_comparable_with<A, int>;
}

static_assert(comparable_with_none<ConfigRead, NameCheck, DataRead, DataWrite, FileReplace,
                                   TableRead, LogbookLock, ExitStatus>());
static_assert(comparable_with_none<NameCheck, DataRead, DataWrite, FileReplace, TableRead,
                                   LogbookLock, ExitStatus>());
static_assert(
    comparable_with_none<DataRead, DataWrite, FileReplace, TableRead, LogbookLock, ExitStatus>());
static_assert(comparable_with_none<DataWrite, FileReplace, TableRead, LogbookLock, ExitStatus>());
static_assert(comparable_with_none<FileReplace, TableRead, LogbookLock, ExitStatus>());
static_assert(comparable_with_none<TableRead, LogbookLock, ExitStatus>());
static_assert(comparable_with_none<LogbookLock, ExitStatus>());
static_assert(std::equality_comparable<ExitStatus>);

static_assert(exit_status_of(ExitStatus::DONE) == 0);
static_assert(exit_status_of(ExitStatus::NOT_ALL_DONE) == 1);
static_assert(exit_status_of(ExitStatus::CONFIGURATION_OR_SAVE_FAILED) == 5);
static_assert(exit_status_of(ExitStatus::DIVE_DATA_NOT_READ) == 6);
static_assert(exit_status_of(ExitStatus::TABLE1_NOT_READ) == 7);
static_assert(exit_status_of(ExitStatus::TABLE2_NOT_READ) == 8);
static_assert(exit_status_of(ExitStatus::TABLE3_NOT_READ) == 9);
static_assert(exit_status_of(ExitStatus::USAGE_ERROR) == 64);
static_assert(exit_status_of(ExitStatus::OUTPUT_NOT_WRITTEN) == 74);

}  // namespace
