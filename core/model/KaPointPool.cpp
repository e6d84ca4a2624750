// Where points live. A point file of a million lines makes a million nodes; one
// heap block each costs a malloc header and a call into the allocator per point
// and scatters the list over the heap. Points therefore come from blocks of a
// process-wide pool: a block holds a few thousand points side by side, a freed
// point goes back to its block, and a block whose points are all gone goes back
// to the heap. Nothing changes for the lists: a point is still created with new
// and deleted with delete by whoever owns it, in any order, on any thread.
//
// Each thread keeps a small stack of free slots, so that the pool's lock is taken
// once per few dozen points. With AddressSanitizer, or when TARVIS_POINT_POOL=0
// is set in the environment, every point is its own heap block again, so that
// the sanitizer (or valgrind, heaptrack) sees each one.
#include "model/KaPoint.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define TARVIS_POINT_POOL_BUILT 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVIS_POINT_POOL_BUILT 0
#endif
#endif
#ifndef TARVIS_POINT_POOL_BUILT
#define TARVIS_POINT_POOL_BUILT 1
#endif

namespace {

constexpr std::size_t SlotBytes = sizeof(KaPoint);
constexpr std::size_t BlockBytes = std::size_t{1} << 20;
static_assert(SlotBytes % alignof(KaPoint) == 0 && SlotBytes >= sizeof(void*));

struct FreeSlot {
    FreeSlot* next;
};

// The header at the start of every block; the slots follow it.
struct Block {
    char* end;             // one past the last slot
    char* fresh;           // the first slot never handed out
    FreeSlot* free;        // slots handed out and given back
    std::size_t handedOut; // slots with a point, or waiting in a thread's stack

    char* Begin() { return reinterpret_cast<char*>(this); }
    char* FirstSlot() { return Begin() + HeaderBytes(); }
    bool HasRoom() const { return free || fresh + SlotBytes <= end; }
    static constexpr std::size_t HeaderBytes() {
        return (sizeof(Block) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
               alignof(std::max_align_t);
    }
};

class Pool {
public:
    // Moves up to n free slots into out, the lowest address last (a stack pops
    // from its end, so a list that is filled from them runs through memory in
    // order). Returns how many; fewer only when the heap is exhausted.
    int Take(FreeSlot** out, int n) {
        std::lock_guard<std::mutex> lock(m_mutex);
        int taken = 0;
        while (taken < n) {
            FreeSlot* const slot = TakeOne();
            if (!slot)
                break;
            out[taken++] = slot;
        }
        std::reverse(out, out + taken);
        return taken;
    }

    void Give(FreeSlot* const* slots, int n) {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (int i = 0; i < n; ++i)
            GiveOne(slots[i]);
    }

private:
    FreeSlot* TakeOne() {
        if (!m_current || !m_current->HasRoom())
            m_current = BlockWithRoom();
        Block* const b = m_current;
        if (!b)
            return nullptr;
        ++b->handedOut;
        if (FreeSlot* s = b->free) {
            b->free = s->next;
            return s;
        }
        auto* const s = reinterpret_cast<FreeSlot*>(b->fresh);
        b->fresh += SlotBytes;
        return s;
    }

    void GiveOne(FreeSlot* slot) {
        Block* const b = Owner(slot);
        slot->next = b->free;
        b->free = slot;
        if (--b->handedOut == 0)
            Retire(b);
    }

    Block* BlockWithRoom() {
        for (Block* b : m_blocks)
            if (b->HasRoom())
                return b;
        auto* const b = static_cast<Block*>(::operator new(BlockBytes, std::nothrow));
        if (!b)
            return nullptr;
        b->end = b->Begin() + Block::HeaderBytes() + (BlockBytes - Block::HeaderBytes()) / SlotBytes * SlotBytes;
        b->fresh = b->FirstSlot();
        b->free = nullptr;
        b->handedOut = 0;
        m_blocks.insert(std::upper_bound(m_blocks.begin(), m_blocks.end(), b, std::less<Block*>()), b);
        return b;
    }

    // The block of a slot; frees come in runs from one block, so the last one found is tried first.
    Block* Owner(FreeSlot* slot) {
        char* const p = reinterpret_cast<char*>(slot);
        if (m_lastOwner && p >= m_lastOwner->Begin() && p < m_lastOwner->end)
            return m_lastOwner;
        auto it = std::upper_bound(m_blocks.begin(), m_blocks.end(), p,
                                   [](char* q, Block* b) { return std::less<char*>()(q, b->Begin()); });
        return m_lastOwner = *(it - 1);
    }

    // An empty block goes back to the heap, unless it is the one points are
    // taken from: a list that grows and shrinks around a block boundary then
    // does not allocate a block every time.
    void Retire(Block* b) {
        b->free = nullptr;
        b->fresh = b->FirstSlot();
        if (b == m_current)
            return;
        if (m_lastOwner == b)
            m_lastOwner = nullptr;
        m_blocks.erase(std::lower_bound(m_blocks.begin(), m_blocks.end(), b, std::less<Block*>()));
        ::operator delete(b);
    }

    std::mutex m_mutex;
    std::vector<Block*> m_blocks; // by address
    Block* m_current = nullptr;
    Block* m_lastOwner = nullptr;
};

// Late frees (the destructors of static lists run after every thread's own
// objects are gone) still need the pool: it is never destroyed.
Pool& ThePool() {
    static union Immortal {
        Immortal() : pool() {}
        ~Immortal() {}
        Pool pool;
    } immortal;
    return immortal.pool;
}

// A thread's stack of free slots. Trivially destructible, so it stays usable
// while the thread ends; its closer hands the slots back.
struct SlotStack {
    static constexpr int Capacity = 64;
    FreeSlot* slots[Capacity];
    int count;
    enum : unsigned char { Unused, Open, Closed } state;
};

thread_local SlotStack t_stack;

struct SlotStackCloser {
    bool armed = false;
    ~SlotStackCloser() {
        ThePool().Give(t_stack.slots, t_stack.count);
        t_stack.count = 0;
        t_stack.state = SlotStack::Closed;
    }
};

thread_local SlotStackCloser t_closer;

// Whether the pool is used; decided once, before the first point.
bool PoolOn() {
    static bool const on = [] {
        if (!TARVIS_POINT_POOL_BUILT)
            return false;
        char const* const env = std::getenv("TARVIS_POINT_POOL");
        return !env || (std::strcmp(env, "0") != 0 && std::strcmp(env, "off") != 0);
    }();
    return on;
}

// Whether this thread's stack is usable, opening it on first use.
bool StackOpen(SlotStack& s) {
    if (s.state == SlotStack::Unused) {
        t_closer.armed = true; // registers the closer for this thread
        s.state = SlotStack::Open;
    }
    return s.state == SlotStack::Open;
}

} // namespace

void* KaPoint::operator new(std::size_t size) {
    if (size != SlotBytes || !PoolOn())
        return ::operator new(size);
    SlotStack& s = t_stack;
    if (s.count > 0)
        return s.slots[--s.count];
    int const wanted = StackOpen(s) ? SlotStack::Capacity / 2 : 1;
    FreeSlot* one = nullptr;
    FreeSlot** const into = wanted == 1 ? &one : s.slots;
    int const taken = ThePool().Take(into, wanted);
    if (taken == 0)
        throw std::bad_alloc();
    if (wanted == 1)
        return one;
    s.count = taken;
    return s.slots[--s.count];
}

void KaPoint::operator delete(void* p, std::size_t size) noexcept {
    if (!p)
        return;
    if (size != SlotBytes || !PoolOn()) {
        ::operator delete(p);
        return;
    }
    auto* const slot = static_cast<FreeSlot*>(p);
    SlotStack& s = t_stack;
    if (!StackOpen(s)) {
        ThePool().Give(&slot, 1);
        return;
    }
    if (s.count == SlotStack::Capacity) {
        // Hand back the older half; the newer slots are the warmer ones.
        int const half = SlotStack::Capacity / 2;
        ThePool().Give(s.slots, half);
        std::memmove(s.slots, s.slots + half, sizeof(FreeSlot*) * half);
        s.count = half;
    }
    s.slots[s.count++] = slot;
}
