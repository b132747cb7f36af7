/*
 * Hands out byte ranges of one source as spans, either from a read-ahead window shared by
 * successive view() calls or from a buffer the caller holds through load(). Both first pass
 * account(), which checks the range and charges the budget, so the code after it can use the
 * position and count unchecked. A source with contiguous memory skips window and buffer, and its
 * spans point straight into that memory.
 */
#include "iview-parser/IVInput.h"

#include <algorithm>
#include <new>

namespace quor {

namespace {

// The window starts small and doubles while reads go forward, so a catalog read front to back costs
// few system calls and one whose blocks lie scattered does not read far past each of them.
constexpr std::size_t kSmallestReadAhead = 4096;
// Doubling from 4096 reaches this cap in six steps.
constexpr std::size_t kLargestReadAhead = 256 * 1024;

} // namespace

IVInput::IVInput(const ByteSource& source, std::uint64_t budget)
    : _source(source), _memory(source.contiguous()), _size(source.size()), _budget(budget),
      _readAhead(kSmallestReadAhead) {}

bool IVInput::inside(std::int64_t position, std::uint64_t count) const {
    if (position < 0)
        return false;
    const auto start = static_cast<std::uint64_t>(position);
    // Subtracting instead of adding position and count keeps a huge count from wrapping around.
    // With size 100 and position 90, count 10 passes and 11 fails; position 100 passes only with
    // count 0.
    return start <= _size && count <= _size - start;
}

IVStatus IVInput::account(std::int64_t position, std::uint64_t count) {
    if (position < 0)
        return IVStatus::seekFailed;
    if (!inside(position, count))
        return IVStatus::shortRead;
    // The min keeps the difference from going below zero and wrapping. Bytes are charged per
    // request, so viewing the same window bytes twice counts twice.
    if (count > _budget - std::min(_consumed, _budget))
        return IVStatus::limitExceeded;
    _consumed += count;
    return IVStatus::ok;
}

IVStatus IVInput::view(std::int64_t position, std::size_t count, std::span<const std::uint8_t>& out) {
    if (const IVStatus status = account(position, count); status != IVStatus::ok)
        return status;
    const auto start = static_cast<std::uint64_t>(position);
    if (_memory) {
        out = {_memory + start, count};
        return IVStatus::ok;
    }
    // The sum cannot overflow, because account() has shown that it is at most _size.
    if (start >= _windowStart && start + count <= _windowStart + _windowLength) {
        out = {_window.data() + (start - _windowStart), count};
        return IVStatus::ok;
    }
    // A read just past the window continues the run; anything else starts a new one.
    const bool forward = start >= _windowStart && start <= _windowStart + _windowLength + _readAhead;
    // The window starts out empty at 0, so a first view at 0 already counts as forward and raises
    // the read-ahead to 8192, while a first view at 1000000 leaves it at 4096.
    _readAhead = forward ? std::min(_readAhead * 2, kLargestReadAhead) : kSmallestReadAhead;
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(std::max(count, _readAhead), _size - start));
    try {
        // The window only grows. Growing may move its storage, and the read below overwrites it,
        // which is why an earlier span ends here.
        if (_window.size() < wanted)
            _window.resize(wanted);
    } catch (const std::bad_alloc&) {
        return IVStatus::noMemory;
    }
    _windowStart = start;
    // Emptied before the read, so that after a failed one no later view() takes overwritten bytes
    // for valid ones.
    _windowLength = 0;
    const std::int64_t got = _source.readAt(start, _window.data(), wanted);
    // Getting less than wanted is fine as long as the request is covered: 500 bytes satisfy a
    // count of 10 even when 8192 were wanted.
    if (got < 0 || static_cast<std::uint64_t>(got) < count)
        return IVStatus::shortRead;
    _windowLength = static_cast<std::size_t>(got);
    out = {_window.data(), count};
    return IVStatus::ok;
}

IVStatus IVInput::load(std::int64_t position, std::uint64_t count, Loaded& out) {
    if (const IVStatus status = account(position, count); status != IVStatus::ok)
        return status;
    const auto start = static_cast<std::uint64_t>(position);
    out.buffer.clear();
    if (_memory) {
        out.bytes = {_memory + start, static_cast<std::size_t>(count)};
        return IVStatus::ok;
    }
    try {
        out.buffer.resize(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        return IVStatus::noMemory;
    } catch (const std::length_error&) {
        return IVStatus::noMemory;
    }
    const std::int64_t got = _source.readAt(start, out.buffer.data(), out.buffer.size());
    if (got < 0 || static_cast<std::uint64_t>(got) < count)
        return IVStatus::shortRead;
    // The span points into out.buffer, so a copied Loaded would still refer to the buffer of the
    // original.
    out.bytes = out.buffer;
    return IVStatus::ok;
}

} // namespace quor
