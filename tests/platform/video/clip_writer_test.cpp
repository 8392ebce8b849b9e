// Clips and looping pictures as a player's video player and chat app read them: the asked
// format, the same bytes on every run, and on a disk that refuses them a reason and no file.

#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>

#include <gtest/gtest.h>

#include "platform/audio/Loudness.h"
#include "platform/video/ClipWriter.h"
#include "platform/video/LoopingPicture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ClipProbe.h"
#include "tests/support/ScratchFiles.h"

namespace fs = std::filesystem;

namespace {

using fltest::FilesIn;
using fltest::ReadBytes;
using fltest::ScratchFolder;

// A square crossing a gradient, and with `noise` a speckle that codes badly (big files).
fl::Pixels Picture(int w, int h, int index, bool noise = false) {
  fl::Pixels p(w, h);
  // Seeding with the picture's number gives the same speckle for the same index on every run,
  // which the byte comparison in SameBytesOnEveryRun depends on, and a different one for each
  // index.
  std::mt19937 random(static_cast<uint32_t>(index));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The column is (index * 3) % w, so the square moves 3 pixels a picture and starts again at
      // the left edge: at width 96, picture 40 has its middle at 120 % 96 = 24.
      const bool square = std::abs(x - index * 3 % w) < 8 && std::abs(y - h / 2) < 8;
      // One number is drawn for each pixel, even under the square, where blue is fixed at 40. The
      // speckle goes into blue alone.
      uint8_t grain = noise ? static_cast<uint8_t>(random() & 255) : 0;
      p.Set(x, y,
            {static_cast<uint8_t>(square ? 255 : x * 255 / w), static_cast<uint8_t>(y * 255 / h),
             static_cast<uint8_t>(square ? 40 : grain), 255});
    }
  return p;
}

// A 440 Hz tone, a little to the left, `seconds` long.
std::vector<float> Tone(double seconds, int rate = 44100) {
  // Rounded down to whole sample pairs before doubling for left and right, so the count is always
  // even: 1.5 s gives 66150 pairs, 132300 floats.
  std::vector<float> s(static_cast<size_t>(seconds * rate) * 2);
  for (size_t i = 0; i < s.size() / 2; ++i) {
    float v = 0.3f * static_cast<float>(std::sin(2 * M_PI * 440.0 * double(i) / rate));
    s[2 * i] = v;
    s[2 * i + 1] = 0.6f * v;
  }
  return s;
}

struct Shape {
  int width, height, fps, pictures;
};

class ClipFormatTest : public ::testing::TestWithParam<Shape> {};

// Sends a known number of pictures and a matching tone through the writer, then reads the file
// back with a separate probe, so the checks rest on what a reader finds and not on what the writer
// reports.
TEST_P(ClipFormatTest, ProbesToTheAskedSizeRateLengthAndSound) {
  const Shape shape = GetParam();
  const std::string folder = ScratchFolder();
  const std::string path = folder + "/clip.webm";
  fl::ClipFormat format;
  format.width = shape.width;
  format.height = shape.height;
  format.fps = shape.fps;
  fl::ClipWriter clip(format);
  ASSERT_TRUE(clip.Ok()) << clip.Error();
  for (int i = 0; i < shape.pictures; ++i)
    ASSERT_TRUE(clip.AddFrame(Picture(shape.width, shape.height, i))) << clip.Error();
  const double seconds = double(shape.pictures) / shape.fps;
  const std::vector<float> tone = Tone(seconds);
  // Sound comes in pieces of any size, as a mix does.
  const size_t half = tone.size() / 2 / 2 * 2 + 2;
  ASSERT_TRUE(clip.AddSound({tone.begin(), tone.begin() + static_cast<std::ptrdiff_t>(half)}));
  ASSERT_TRUE(clip.AddSound({tone.begin() + static_cast<std::ptrdiff_t>(half), tone.end()}));
  ASSERT_TRUE(clip.Finish(path)) << clip.Error();
  // The clip must be the only entry, so a working file left beside it fails here too.
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"clip.webm"});

  fltest::ClipProbe probe = fltest::Probe(path);
  ASSERT_TRUE(probe.opened);
  EXPECT_EQ(probe.container, "matroska,webm");
  EXPECT_EQ(probe.videoCodec, "vp9");
  EXPECT_EQ(probe.soundCodec, "opus");
  EXPECT_EQ(probe.width, shape.width);
  EXPECT_EQ(probe.height, shape.height);
  EXPECT_DOUBLE_EQ(probe.fps, shape.fps);
  EXPECT_EQ(probe.pictures, shape.pictures);
  // Lengths may be off by one picture at most, 0.04 s at 25 pictures a second.
  const double frame = 1.0 / shape.fps;
  EXPECT_NEAR(probe.pictureSeconds, seconds, frame);
  EXPECT_NEAR(probe.seconds, seconds, frame);
  EXPECT_NEAR(probe.sound.LengthSeconds(), seconds, frame);
  // Opus is lossy, so samples can't be compared one by one. Loudness against the tone that went in
  // still shows sound that was lost or came out at the wrong level.
  fl::PcmClip in{44100, 2, tone};
  EXPECT_NEAR(fl::IntegratedLoudness(probe.sound), fl::IntegratedLoudness(in), 0.5);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ClipFormatTest,
                         ::testing::Values(Shape{540, 960, 30, 45}, Shape{180, 320, 30, 31},
                                           Shape{96, 64, 25, 50}));

TEST(ClipWriter, SameBytesOnEveryRun) {
  const std::string folder = ScratchFolder();
  std::vector<std::string> bytes;
  for (int run = 0; run < 3; ++run) {
    fl::ClipFormat format;
    format.width = 540;
    format.height = 960;
    fl::ClipWriter clip(format);
    // Every seventh picture, six of the 40, is speckled, so that both easy and hard pictures are
    // coded.
    for (int i = 0; i < 40; ++i) clip.AddFrame(Picture(540, 960, i, i % 7 == 0));
    clip.AddSound(Tone(40.0 / 30));
    // The size is still the number of runs done, so the files are 0.webm, 1.webm and 2.webm, and
    // the bytes may not depend on the name.
    const std::string path = folder + "/" + std::to_string(bytes.size()) + ".webm";
    ASSERT_TRUE(clip.Finish(path)) << clip.Error();
    bytes.push_back(ReadBytes(path));
  }
  // Compared as a whole: a byte dump of two clips tells nothing.
  EXPECT_TRUE(bytes[0] == bytes[1] && bytes[1] == bytes[2]) << "the runs differ";
}

TEST(ClipWriter, RefusesWhatItCannotCode) {
  fl::ClipFormat odd;
  odd.width = 181;
  // The size is checked on construction: the error is there before any picture is added.
  EXPECT_NE(fl::ClipWriter(odd).Error().find("even"), std::string::npos);

  fl::ClipWriter clip(fl::ClipFormat{});
  ASSERT_TRUE(clip.Ok()) << clip.Error();
  // The picture is not of the clip's size. The refusal must name the size that came, and Finish
  // must then fail without making a file.
  EXPECT_FALSE(clip.AddFrame(Picture(270, 480, 0)));
  EXPECT_NE(clip.Error().find("270x480"), std::string::npos) << clip.Error();
  const std::string folder = ScratchFolder();
  EXPECT_FALSE(clip.Finish(folder + "/clip.webm"));
  EXPECT_TRUE(FilesIn(folder).empty());
}

struct Missing {
  const char* what;  // which encoder is asked for under a name that is not there
};

class MissingEncoder : public ::testing::TestWithParam<Missing> {};

TEST_P(MissingEncoder, SaysWhichAndWritesNothing) {
  const std::string what = GetParam().what;
  const std::string folder = ScratchFolder();
  std::string error;
  // Starts as true so that the check below passes only if Finish itself returned false.
  bool finished = true;
  if (what == "loop") {
    fl::LoopFormat format;
    format.encoder = "no-such-gif";
    fl::LoopingPictureWriter loop(format);
    // The result is not looked at here. For the looping picture, only Finish and the error it
    // leaves are tested.
    loop.AddFrame(Picture(64, 64, 0));
    finished = loop.Finish(folder + "/loop.gif");
    error = loop.Error();
  } else {
    fl::ClipFormat format;
    (what == "video" ? format.videoEncoder : format.soundEncoder) = "no-such-" + what;
    fl::ClipWriter clip(format);
    EXPECT_FALSE(clip.Ok());
    EXPECT_FALSE(clip.AddFrame(Picture(540, 960, 0)));
    finished = clip.Finish(folder + "/clip.webm");
    error = clip.Error();
  }
  EXPECT_FALSE(finished);
  EXPECT_NE(error.find("no-such-"), std::string::npos) << error;
  EXPECT_NE(error.find("not installed"), std::string::npos) << error;
  EXPECT_TRUE(FilesIn(folder).empty());
}

INSTANTIATE_TEST_SUITE_P(Encoders, MissingEncoder,
                         ::testing::Values(Missing{"video"}, Missing{"sound"}, Missing{"loop"}),
                         [](const auto& info) { return std::string(info.param.what); });

// A disk that refuses the clip, made real in a child process: a folder on a disk mounted
// read-only, a disk too small for the clip, a process that may not write a file that large.
struct Refusal {
  const char* name;
  const char* reason;  // what the error must say
};

class RefusingDisk : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusingDisk, GivesTheReasonAndLeavesNoFile) {
  const std::string how = GetParam().name;
  const std::string folder = ScratchFolder() + "/videos";
  // The limit, the signal setting and the mount must not touch the other tests, so they are made
  // in the child. It answers in text: one line starting with "skip ", or three lines for the clip,
  // the looping picture and the files left.
  const std::string said = fltest::RunInChild([&](int out) {
    std::string why;
    if (how == "file-size-limit") {
      fs::create_directories(folder);
      std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of killing us
      rlimit limit{64 * 1024, 64 * 1024};
      // The limit holds for each file by itself. With the signal ignored, a write past 64 KiB
      // fails with EFBIG, whose text is the "File too large" expected below.
      setrlimit(RLIMIT_FSIZE, &limit);
    } else if (!fltest::MountSmallDisk(folder, 64 * 1024, why)) {
      fltest::Say(out, "skip " + why);
      return;
    } else if (how == "read-only" && !fltest::SetDiskReadOnly(folder, true)) {
      fltest::Say(out, "skip cannot remount read-only");
      return;
    }
    // The clip goes first; the parent reads the lines in this order.
    for (bool loop : {false, true}) {
      std::string error;
      if (loop) {
        fl::LoopingPictureWriter picture(fl::LoopFormat{});
        // Speckled pictures make the output outgrow the 64 KiB of the disk or the limit.
        for (int i = 0; i < 20; ++i) picture.AddFrame(Picture(540, 960, i, true));
        picture.Finish(folder + "/loop.gif");
        error = picture.Error();
      } else {
        fl::ClipFormat format;
        format.quality = 10;
        fl::ClipWriter clip(format);
        for (int i = 0; i < 20; ++i) clip.AddFrame(Picture(540, 960, i, true));
        clip.AddSound(Tone(1.0));
        clip.Finish(folder + "/clip.webm");
        error = clip.Error();
      }
      // "written" holds none of the expected reasons, so a writer that reports no error fails the
      // test in the parent.
      fltest::Say(out, (error.empty() ? std::string("written") : error));
    }
    std::string left;
    for (const std::string& name : FilesIn(folder)) left += " " + name;
    fltest::Say(out, "left:" + left);
  });
  // Looking backwards from position 0 can match only at the start, so this asks whether the text
  // begins with "skip ".
  if (said.rfind("skip ", 0) == 0) GTEST_SKIP() << said;
  std::istringstream lines(said);
  std::string clipLine, loopLine, leftLine;
  std::getline(lines, clipLine);
  std::getline(lines, loopLine);
  std::getline(lines, leftLine);
  for (const std::string& line : {clipLine, loopLine}) {
    EXPECT_NE(line.find(GetParam().reason), std::string::npos) << line;
    EXPECT_NE(line.find(folder), std::string::npos) << "names the file: " << line;
  }
  EXPECT_EQ(leftLine, "left:") << said;
}

INSTANTIATE_TEST_SUITE_P(Disks, RefusingDisk,
                         ::testing::Values(Refusal{"read-only", "Read-only file system"},
                                           Refusal{"full", "No space left on device"},
                                           Refusal{"file-size-limit", "File too large"}),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so "read-only" becomes "read_only".
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST(LoopingPicture, LoopsForEverAtItsSizeAndRate) {
  const std::string path = ScratchFolder() + "/loop.gif";
  fl::LoopFormat format;
  format.width = 90;
  format.height = 160;
  format.fps = 10;
  fl::LoopingPictureWriter loop(format);
  // The pictures come in at twice the asked width and height, so the writer has to scale them down
  // to 90x160.
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(loop.AddFrame(Picture(180, 320, i))) << loop.Error();
  ASSERT_TRUE(loop.Finish(path)) << loop.Error();
  fltest::ClipProbe probe = fltest::Probe(path);
  EXPECT_EQ(probe.container, "gif");
  EXPECT_EQ(probe.width, 90);
  EXPECT_EQ(probe.height, 160);
  EXPECT_EQ(probe.pictures, 30);
  EXPECT_NEAR(probe.pictureSeconds, 3.0, 0.1);
  // The application extension that makes a GIF loop, with a count of 0: for ever.
  const std::string bytes = ReadBytes(path);
  const size_t netscape = bytes.find("NETSCAPE2.0");
  ASSERT_NE(netscape, std::string::npos);
  // The name is 11 characters long. After it come the block's length 3, the id 1, the two-byte
  // loop count and the closing 0. The explicit 5 keeps the zero bytes, at which a plain literal
  // would end.
  EXPECT_EQ(bytes.substr(netscape + 11, 5), std::string("\x03\x01\x00\x00\x00", 5));
}

TEST(LoopingPicture, DropsPicturesToFitItsBudgetAndKeepsItsLength) {
  const std::string folder = ScratchFolder();
  fl::LoopFormat format;
  format.width = 180;
  format.height = 320;
  format.fps = 15;
  format.maxBytes = 400 * 1024;
  fl::LoopingPictureWriter loop(format);
  for (int i = 0; i < 45; ++i) loop.AddFrame(Picture(180, 320, i, true));
  ASSERT_TRUE(loop.Finish(folder + "/loop.gif")) << loop.Error();
  // At one byte a pixel, 45 pictures of 180x320 are about 2.6 million bytes, and speckle packs
  // badly, so the 409600 allowed can't hold them all.
  EXPECT_LE(fs::file_size(folder + "/loop.gif"), format.maxBytes);
  fltest::ClipProbe probe = fltest::Probe(folder + "/loop.gif");
  EXPECT_LT(probe.pictures, 45);
  EXPECT_GT(probe.pictures, 5);
  // 45 pictures at 15 a second last 3 s. Those that remain must be shown longer to fill the same
  // time.
  EXPECT_NEAR(probe.pictureSeconds, 3.0, 0.3);

  format.maxBytes = 1000;  // not even one picture fits
  fl::LoopingPictureWriter tiny(format);
  tiny.AddFrame(Picture(180, 320, 0, true));
  EXPECT_FALSE(tiny.Finish(folder + "/tiny.gif"));
  EXPECT_NE(tiny.Error().find("does not fit"), std::string::npos) << tiny.Error();
  // Asked by name, because loop.gif from the first half is still in the folder.
  EXPECT_FALSE(fs::exists(folder + "/tiny.gif"));
}

// Index of a colour in the histogram: 5 bits a channel with red on top, so white (31, 31, 31) is
// 32767, the last of the 32768 entries.
uint16_t Five(int r, int g, int b) {
  return static_cast<uint16_t>(r << 10 | g << 5 | b);
}
uint32_t Opaque(int r, int g, int b) {
  // Repeats the top bits at the bottom so that the range is filled: 31 becomes 255, 4 becomes 33
  // and 0 stays 0. The palette must widen its colours in the same way for the exact search to find
  // them.
  auto wide = [](int v) { return static_cast<uint32_t>(v << 3 | v >> 2); };
  return 0xFF000000u | wide(r) << 16 | wide(g) << 8 | wide(b);
}

TEST(MedianCutPalette, KeepsEveryColourOfAFewExactly) {
  std::vector<uint32_t> histogram(32768, 0);
  histogram[Five(31, 0, 0)] = 1;      // a single red pixel among thousands
  histogram[Five(0, 0, 4)] = 100000;  // the night sky
  histogram[Five(31, 31, 31)] = 50;
  histogram[Five(20, 16, 0)] = 7;
  const std::vector<uint32_t> palette = fl::MedianCutPalette(histogram);
  // The palette has its full 256 entries even when the picture has only four colours.
  ASSERT_EQ(palette.size(), 256u);
  for (uint32_t c : {Opaque(31, 0, 0), Opaque(0, 0, 4), Opaque(31, 31, 31), Opaque(20, 16, 0)})
    EXPECT_NE(std::find(palette.begin(), palette.end(), c), palette.end()) << std::hex << c;
}

TEST(MedianCutPalette, SpendsItsColoursWhereThePixelsAre) {
  // A dark gradient over most of the picture and a bright one over a little: most entries
  // must go to the dark one, where banding would show.
  std::vector<uint32_t> histogram(32768, 0);
  // Each gradient has 8 x 32 = 256 colours, 512 together for 256 entries, so some must be merged.
  // The dark pixels outnumber the bright ones 100 to 1.
  for (int v = 0; v < 8; ++v)
    for (int b = 0; b < 32; ++b) histogram[Five(v, v, b)] = 1000;
  for (int v = 24; v < 32; ++v)
    for (int b = 0; b < 32; ++b) histogram[Five(v, v, b)] = 10;
  const std::vector<uint32_t> palette = fl::MedianCutPalette(histogram);
  int dark = 0;
  // Red alone tells the two apart: it widens to at most 57 in the dark gradient and to at least
  // 198 in the bright one. An even share would be 128 entries, well short of the 200 asked for.
  for (uint32_t c : palette) dark += ((c >> 16) & 255) < 128;
  EXPECT_GT(dark, 200);
}

}  // namespace
