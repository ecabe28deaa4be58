#include "cli/encode_command.h"

#include <poll.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <cstdint>
#include <filesystem>
#include <iostream>

#include "cli/farm/farm_manifest.h"
#include "cli/farm/farm_status.h"
#include "cli/frame_sequence.h"
#include "emulator/layers/png_image.h"
#include "emulator/time_base.h"
#include "frames/clip_output.h"
#include "frames/render_job.h"
#include "frames/render_output.h"
#include "platform/command_errors.h"
#include "platform/input_error.h"
#include "platform/render_interrupt.h"
#include "platform/whole_file.h"

namespace cli {

namespace fs = std::filesystem;

namespace {

// Frames decoded ahead of the encoder: their raw files wait in the clip's
// folder, so this bounds the disk they take.
constexpr std::size_t framesAhead = 8;

FrameSequence sequenceToEncode(const EncodeOptions& o, double& fps) {
    std::error_code ec;
    if (fs::exists(manifestPath(o.framesDir), ec)) {
        if (o.fps != 0 || !o.frames.empty() || !o.name.empty())
            throw platform::InputError(o.framesDir + ": a farm's folder, whose manifest gives the frame rate, the "
                                       "frames and their name; leave out --fps, --frames and --name");
        const FarmManifest m = readManifest(o.framesDir);
        fps = m.fps;
        return knownFrameSequence(o.framesDir, m.name, m.extension, m.frames);
    }
    if (o.fps == 0)
        throw platform::InputError(o.framesDir + ": no farm manifest gives the frame rate; give it with --fps");
    fps = o.fps;
    return findFrameSequence(o.framesDir, o.name, o.frames);
}

void refuseIncomplete(const std::string& dir, const FrameSequence& sequence) {
    if (sequence.missing.empty()) return;
    constexpr std::size_t named = 3;
    std::string files;
    for (std::size_t i = 0; i < std::min(sequence.missing.size(), named); ++i)
        files += (i ? ", " : "") + sequence.file(sequence.missing[i]);
    const long count = static_cast<long>(sequence.missing.size());
    throw platform::InputError(dir + ": " + std::to_string(count) + " of the frames " + sequence.frames.text() +
                               " are missing: " + runList(sequence.missing, ", ") + " (" + files +
                               (sequence.missing.size() > named ? ", ..." : "") +
                               "); a clip is made of a complete sequence");
}

// A PNG frame as the clip's encoder takes it: RGBA rows, straight alpha, 8 bits
// or 16 big-endian, as a render hands its frames to the encoder.
std::string rawFrame(const emulator::RgbaImage16& image, bool sixteen) {
    std::string raw;
    raw.reserve(image.rgba.size() * (sixteen ? 2 : 1));
    for (const std::uint16_t v : image.rgba) {
        if (sixteen) raw += static_cast<char>(v >> 8), raw += static_cast<char>(v & 0xff);
        else raw += static_cast<char>(v / 257);
    }
    return raw;
}

emulator::RgbaImage16 readFrame(const std::string& path, const emulator::RgbaImage16* first) {
    emulator::RgbaImage16 image;
    try {
        image = emulator::readPng16(path);
    } catch (const emulator::ImageError& e) {
        throw platform::InputError(e.what());
    }
    if (first && (image.width != first->width || image.height != first->height ||
                  (image.fileBitDepth == 16) != (first->fileBitDepth == 16)))
        throw platform::InputError(path + ": " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                                   " pixels at " + std::to_string(image.fileBitDepth) + " bits, the first frame " +
                                   std::to_string(first->width) + " x " + std::to_string(first->height) + " at " +
                                   std::to_string(first->fileBitDepth) + "; a clip's frames are all alike");
    return image;
}

int encode(const EncodeOptions& o) {
    platform::InterruptWatch watch;
    double fps = 0;
    const FrameSequence sequence = sequenceToEncode(o, fps);
    if (sequence.extension != "png")
        throw platform::InputError(o.framesDir + ": " + sequence.name + "_*.exr: encode makes clips of PNG frames, "
                                   "not of OpenEXR ones; render the frames as PNG (--format png --depth 16)");
    refuseIncomplete(o.framesDir, sequence);

    const fs::path dir(o.framesDir);
    const emulator::RgbaImage16 first = readFrame((dir / sequence.file(sequence.frames.first)).string(), nullptr);
    // The clip is the render's: encoded from a scene of the frames' size, rate and depth.
    scene::Scene scene;
    scene.name = sequence.name;
    scene.width = first.width, scene.height = first.height;
    scene.fps = fps;
    scene.frames = sequence.frames;
    scene.depth = first.fileBitDepth == 16 ? 16 : 8;
    const std::string outDir = o.outDir.empty() ? o.framesDir : o.outDir;

    frames::ClipOutput clip(o.format, scene, outDir, &std::cerr);
    clip.start(sequence.frames.frames());
    frames::prepareOutputFolder(outDir);
    clip.openFramesFolder();
    const std::vector<long>& order = clip.renderOrder();
    const auto rawPath = [&](long frame) {
        return (fs::path(clip.framesDir()) / frames::frameFileName(scene.name, frame, clip.frameType())).string();
    };
    // A stop, while frames go in or while the encoder finishes, ends the
    // encoder and leaves no clip.
    try {
        for (std::size_t i = 0; i < order.size(); ++i) {
            // As a render does: no more than framesAhead frames wait for the encoder,
            // which counts up takenFd as it takes each.
            while (static_cast<long>(i) >= clip.framesTaken() + static_cast<long>(framesAhead)) {
                clip.check();
                if (watch.interrupted()) break;
                pollfd taken{clip.takenFd(), POLLIN, 0};
                if (::poll(&taken, 1, 50) > 0) {
                    std::uint64_t count = 0;
                    if (::read(taken.fd, &count, sizeof count) < 0) continue;  // drained; an interrupt is seen above
                }
            }
            if (watch.interrupted()) throw platform::Interrupted{};
            const emulator::RgbaImage16 image =
                i == 0 && order[i] == sequence.frames.first ? first : readFrame((dir / sequence.file(order[i])).string(), &first);
            platform::replaceFile(rawPath(order[i]), rawFrame(image, scene.depth == 16));
            clip.frameDone(order[i]);
            clip.check();
        }
        clip.finish();
    } catch (const platform::Interrupted&) {
        std::cerr << "interrupted: " << clip.finalPath() << " is not written\n";
        return 128 + watch.signalNumber();
    }
    std::cout << "wrote " << clip.finalPath() << ": " << sequence.frames.count() << " frames of " << o.framesDir
              << " at " << fps << " fps" << std::endl;
    return 0;
}

}  // namespace

CLI::App* addEncodeCommand(CLI::App& app, EncodeOptions& o) {
    CLI::App* cmd = app.add_subcommand("encode", "Make a complete sequence of PNG frames (a farm's) into a clip");
    cmd->add_option("frames-folder", o.framesDir, "The folder of the frames (NAME_0000.png ...)")->required();
    cmd->add_option("--format", o.format,
                    "mov (ProRes 4444 with alpha), webm (VP9 with alpha), mp4 (H.264) or gif, as render --format")
        ->required()
        ->check(CLI::IsMember({"mov", "webm", "mp4", "gif"}));
    cmd->add_option("-o,--output", o.outDir, "The folder for the clip (default: the frames' folder)");
    cmd->add_option("--fps", o.fps, "Frames per second (a farm's folder: from its manifest)")
        ->check(CLI::Range(0.01, 1000.0));
    cmd->add_option("--frames", o.frames, "Frames A to B (A-B) (default: every frame of the folder)");
    cmd->add_option("--name", o.name, "The frames' name, NAME_0000.png, when the folder holds several sequences");
    return cmd;
}

int runEncode(const EncodeOptions& options) {
    return platform::reportingErrors([&] { return encode(options); });
}

}  // namespace cli
