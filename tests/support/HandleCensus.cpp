#include "HandleCensus.h"

#include <winternl.h>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "ScopedHandle.h"
#include "SystemDll.h"

namespace keyloom::testing {
namespace {

// The handle list with whole process ids and handle values; the older
// SystemHandleInformation (16) cuts both to 16 bits. Wine answers both from
// wineserver's list.
constexpr ULONG kSystemExtendedHandleInformation = 64;
constexpr ULONG kObjectTypesInformation = 3;
constexpr NTSTATUS kInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004);
// Far above any real list; stops the loop should a system keep asking for more.
constexpr size_t kMaxAnswerBytes = 256 * 1024 * 1024;

struct HandleEntry {
    void* object;
    ULONG_PTR processId;
    ULONG_PTR handleValue;
    ULONG grantedAccess;
    USHORT creatorBackTraceIndex;
    USHORT objectType;
    ULONG attributes;
    ULONG reserved;
};

struct HandleList {
    ULONG_PTR count;
    ULONG_PTR reserved;
    HandleEntry entries[1];
};

using QuerySystemInformation = NTSTATUS NTAPI(ULONG, void*, ULONG, ULONG*);
using QueryObject = NTSTATUS NTAPI(HANDLE, ULONG, void*, ULONG, ULONG*);

// Both are ntdll's own entry points, which no import library promises. Only tests
// ask for them, so they stay here, out of the program's RunTimeFunctions.h.
constexpr desktop::SystemFunction<QuerySystemInformation> kNtQuerySystemInformation{L"ntdll.dll",
                                                                                    "NtQuerySystemInformation"};
constexpr desktop::SystemFunction<QueryObject> kNtQueryObject{L"ntdll.dll", "NtQueryObject"};

// Calls query(buffer, size, &needed) again with a larger buffer until the answer
// fits; the handle list can grow between two calls.
template <typename Query>
std::optional<std::vector<std::byte>> QueryGrowing(Query query)
{
    std::vector<std::byte> buffer(64 * 1024);
    while (buffer.size() <= kMaxAnswerBytes) {
        ULONG needed = 0;
        const NTSTATUS status = query(buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
        if (status != kInfoLengthMismatch)
            return status >= 0 ? std::optional(std::move(buffer)) : std::nullopt;
        buffer.resize(std::max<size_t>(needed, buffer.size() * 2));
    }
    return std::nullopt;
}

std::optional<std::vector<std::byte>> SystemHandleList()
{
    const auto query = desktop::LoadedFunction(kNtQuerySystemInformation);
    if (!query)
        return std::nullopt;
    return QueryGrowing([&](void* buffer, ULONG size, ULONG* needed) {
        return query(kSystemExtendedHandleInformation, buffer, size, needed);
    });
}

// Names of the object types in the order the system lists them: a count, then one
// OBJECT_TYPE_INFORMATION per type, each followed by its name and aligned to a pointer.
std::vector<std::wstring> ObjectTypeNames()
{
    const auto query = desktop::LoadedFunction(kNtQueryObject);
    const auto answer = query ? QueryGrowing([&](void* buffer, ULONG size, ULONG* needed) {
        return query(nullptr, kObjectTypesInformation, buffer, size, needed);
    })
                              : std::nullopt;
    if (!answer)
        return {};
    const auto alignUp = [](size_t offset) { return (offset + sizeof(void*) - 1) & ~(sizeof(void*) - 1); };
    const ULONG count = *reinterpret_cast<const ULONG*>(answer->data());
    std::vector<std::wstring> names;
    for (size_t offset = alignUp(sizeof(ULONG)); names.size() < count;) {
        if (offset + sizeof(OBJECT_TYPE_INFORMATION) > answer->size())
            return {};
        const auto& type = *reinterpret_cast<const OBJECT_TYPE_INFORMATION*>(answer->data() + offset);
        names.emplace_back(type.TypeName.Buffer, type.TypeName.Length / sizeof(wchar_t));
        offset = alignUp(offset + sizeof(OBJECT_TYPE_INFORMATION) + type.TypeName.MaximumLength);
    }
    return names;
}

// Tells a handle entry's type number by name. Windows numbers the types from 2 in
// the handle list (the type list's first entry is number 2), Wine 8 from 0; the
// number the list gives an event of our own shows which.
class TypeNamer {
public:
    TypeNamer(std::vector<std::wstring> names, const HandleEntry* ownEvent) : names_(std::move(names))
    {
        const auto event = std::find(names_.begin(), names_.end(), L"Event");
        if (ownEvent && event != names_.end())
            firstNumber_ = ownEvent->objectType - static_cast<int>(event - names_.begin());
        else
            names_.clear();
    }

    std::wstring operator()(USHORT number) const
    {
        const int index = number - firstNumber_;
        if (index >= 0 && index < static_cast<int>(names_.size()))
            return names_[index];
        return L"type" + std::to_wstring(number);
    }

private:
    std::vector<std::wstring> names_;
    int firstNumber_ = 0;
};

}  // namespace

std::optional<HandleCensus> TakeHandleCensus(DWORD processId)
{
    const desktop::ScopedHandle ownEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const auto answer = SystemHandleList();
    if (!answer)
        return std::nullopt;
    const auto& list = *reinterpret_cast<const HandleList*>(answer->data());
    const size_t fitting = (answer->size() - offsetof(HandleList, entries)) / sizeof(HandleEntry);
    const HandleEntry* const begin = list.entries;
    const HandleEntry* const end = begin + std::min<size_t>(list.count, fitting);

    const auto isOwnEvent = [&](const HandleEntry& entry) {
        return entry.processId == GetCurrentProcessId() &&
               entry.handleValue == reinterpret_cast<ULONG_PTR>(ownEvent.get());
    };
    const HandleEntry* const ownEntry = ownEvent ? std::find_if(begin, end, isOwnEvent) : end;
    const TypeNamer typeName(ObjectTypeNames(), ownEntry != end ? ownEntry : nullptr);

    HandleCensus census;
    for (const HandleEntry* entry = begin; entry != end; ++entry)
        if (entry->processId == processId) {
            ++census.total;
            ++census.byType[typeName(entry->objectType)];
        }
    return census;
}

}  // namespace keyloom::testing
