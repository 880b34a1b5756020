// The watcher's receive step and the ring's queue rules, without a device.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "link/SerialReceive.h"
#include "LinkTestSupport.h"

namespace cv {
namespace {

using test::CMessageBoxCapture;

// Plays one receive event: each entry is what one read returns; an exhausted script reads 0.
struct ScriptedEvent {
  std::deque<std::string> reads;
  int readCalls = 0;
  int announcements = 0;

  void Run(CByteRing& ring) {
    ReceiveEvent(
        ring,
        [this](std::uint8_t* buffer, std::uint32_t capacity) -> std::uint32_t {
          ++readCalls;
          if (reads.empty()) return 0;
          std::string chunk = reads.front();
          reads.pop_front();
          EXPECT_LE(chunk.size(), capacity);
          std::copy(chunk.begin(), chunk.end(), buffer);
          return static_cast<std::uint32_t>(chunk.size());
        },
        [this] { ++announcements; });
  }
};

std::string Pattern(std::size_t n, char first = 'a') {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(first + i % 26);
  return s;
}

std::string DrainAll(CByteRing& ring) {
  std::string out;
  ring.Drain([&out](std::uint8_t b) { out.push_back(static_cast<char>(b)); });
  return out;
}

TEST(SerialReceive, CapacityIs1023AndALargerChunkIsDroppedWhole) {
  struct Case {
    std::size_t preload;
    std::size_t chunk;
    bool accepted;
  };
  const Case cases[] = {
      {0, 1023, true},   // fills the ring exactly
      {0, 1024, false},  // one more than the capacity
      {23, 1000, true},  // fills the rest exactly
      {23, 1001, false},
      {1023, 1, false},  // full ring
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("preload " + std::to_string(c.preload) + ", chunk " + std::to_string(c.chunk));
    CMessageBoxCapture boxes;
    CByteRing ring;
    const std::string before = Pattern(c.preload, 'A');
    for (char ch : before) ASSERT_TRUE(ring.Push(static_cast<std::uint8_t>(ch)));

    ScriptedEvent event{{Pattern(c.chunk)}};
    event.Run(ring);

    EXPECT_EQ(event.announcements, 1);
    if (c.accepted) {
      EXPECT_TRUE(boxes.Texts().empty());
      EXPECT_EQ(ring.Count(), static_cast<std::int32_t>(c.preload + c.chunk));
      EXPECT_EQ(DrainAll(ring), before + Pattern(c.chunk));
    } else {
      EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"m_QueueRead FULL!"});
      EXPECT_EQ(ring.Count(), static_cast<std::int32_t>(c.preload));
      EXPECT_EQ(DrainAll(ring), before);
    }
  }
}

TEST(SerialReceive, ReadingGoesOnAfterADroppedChunkUntilTheDriverIsEmpty) {
  CMessageBoxCapture boxes;
  CByteRing ring;
  ScriptedEvent event{{Pattern(600, 'a'), Pattern(600, 'n'), "(DONE)"}};
  event.Run(ring);

  EXPECT_EQ(event.readCalls, 4);  // three chunks, then the empty read that ends the event
  EXPECT_EQ(event.announcements, 1);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"m_QueueRead FULL!"});
  EXPECT_EQ(DrainAll(ring), Pattern(600, 'a') + "(DONE)");
}

TEST(SerialReceive, AnEventWithNoBytesIsStillAnnounced) {
  CByteRing ring;
  ScriptedEvent event;
  event.Run(ring);
  EXPECT_EQ(event.readCalls, 1);
  EXPECT_EQ(event.announcements, 1);
  EXPECT_EQ(ring.Count(), 0);
}

TEST(SerialReceive, IndexesWrapFrom1023To0WithCountsIntact) {
  CByteRing ring;
  ScriptedEvent first{{Pattern(1000)}};
  first.Run(ring);
  ASSERT_EQ(DrainAll(ring), Pattern(1000));
  ASSERT_EQ(ring.Head(), 1000);
  ASSERT_EQ(ring.Tail(), 1000);

  ScriptedEvent second{{Pattern(100, 'k')}};
  second.Run(ring);
  EXPECT_EQ(ring.Head(), 76);  // 1100 mod 1024
  EXPECT_EQ(ring.Count(), 100);
  EXPECT_EQ(ring.FreeSpace(), 923);

  // The tail crosses the end as well.
  EXPECT_EQ(DrainAll(ring), Pattern(100, 'k'));
  EXPECT_EQ(ring.Tail(), 76);
  EXPECT_EQ(ring.Count(), 0);

  // A full ring across the wrap still holds exactly 1023.
  ScriptedEvent third{{Pattern(1023, 'c')}};
  third.Run(ring);
  EXPECT_EQ(ring.Count(), 1023);
  EXPECT_EQ(ring.Head(), 75);
  EXPECT_EQ(DrainAll(ring), Pattern(1023, 'c'));
}

}  // namespace
}  // namespace cv
