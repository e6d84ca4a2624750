#include "model/KaPoint.h"
#include "model/KaPointList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

// Enough points to fill several blocks of the pool.
constexpr int ManyPoints = 20000;

KaPoint* Numbered(unsigned int id) {
    auto* p = new KaPoint(id, id * 0.5, -static_cast<double>(id), 1.0);
    p->tag2 = id;
    return p;
}

bool Intact(KaPoint const* p) {
    return p->x == p->GetId() * 0.5 && p->y == -static_cast<double>(p->GetId()) && p->tag2 == p->GetId();
}

} // namespace

// Points outlive the list they came from, are deleted in any order and on other
// threads, and the slots they leave are taken again without touching live points.
TEST(KaPointPool, PointsLiveAndDieIndependentlyOfTheirList) {
    std::vector<std::unique_ptr<KaPoint>> kept;
    {
        KaPointList list;
        for (unsigned int id = 1; id <= ManyPoints; ++id)
            list.Add(Numbered(id));
        // Every third point leaves the list and outlives it.
        for (KaPoint* p = list.First(); p;) {
            KaPoint* const next = p->Next();
            if (p->GetId() % 3 == 0)
                kept.emplace_back(list.Subtract(p));
            p = next;
        }
        EXPECT_EQ(list.Count(), ManyPoints - ManyPoints / 3);
    }
    ASSERT_EQ(kept.size(), static_cast<std::size_t>(ManyPoints / 3));

    // Half of them go in a shuffled order, on another thread.
    std::shuffle(kept.begin(), kept.end(), std::mt19937(7));
    std::vector<std::unique_ptr<KaPoint>> other(std::make_move_iterator(kept.begin() + kept.size() / 2),
                                                std::make_move_iterator(kept.end()));
    kept.resize(kept.size() / 2);
    std::thread([&] { other.clear(); }).join();

    // Points made on another thread and deleted here.
    std::vector<KaPoint*> made;
    std::thread([&] {
        for (unsigned int id = 1; id <= ManyPoints; ++id)
            made.push_back(Numbered(ManyPoints + id));
    }).join();
    for (KaPoint* p : made)
        EXPECT_TRUE(Intact(p));

    // New points reuse the freed slots; none overlaps a live one.
    std::vector<std::unique_ptr<KaPoint>> fresh;
    for (unsigned int id = 1; id <= ManyPoints; ++id)
        fresh.emplace_back(Numbered(3 * ManyPoints + id));
    for (auto const& p : kept)
        EXPECT_TRUE(Intact(p.get()));
    for (auto const& p : fresh)
        EXPECT_TRUE(Intact(p.get()));
    for (KaPoint* p : made)
        delete p;

    // A derived point of the same size goes through the same allocation.
    std::unique_ptr<KaPoint> position = std::make_unique<KaPosition>(1.0, 2.0);
    EXPECT_EQ(position->y, 2.0);
}
