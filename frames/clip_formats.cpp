#include "frames/clip_formats.h"

namespace frames {

std::vector<std::string> encoderArguments(const std::string& format, const ClipInput& in, const std::string& output) {
    std::vector<std::string> args{"-v",          "error",      "-nostdin",   "-y",
                                  "-f",          "rawvideo",   "-pix_fmt",   in.sixteen ? "rgba64be" : "rgba",
                                  "-s",          std::to_string(in.width) + "x" + std::to_string(in.height),
                                  "-framerate",  in.rate,      "-i",         "pipe:0"};
    const auto add = [&](std::initializer_list<const char*> more) { args.insert(args.end(), more.begin(), more.end()); };
    // The frames are sRGB: converted by the BT.709 matrix into the limited
    // range, and tagged so on every frame (which the muxers and encoders take
    // their tags from), so that an editor reads them as they were made.
    const char* const bt709 =
        "scale=out_color_matrix=bt709:out_range=tv,"
        "setparams=color_primaries=bt709:color_trc=iec61966-2-1:colorspace=bt709:range=tv";
    if (format == "mov") {
        // ProRes 4444 keeps the alpha and 10 bits of colour for compositing.
        // Every slice at the finest quantiser, 1: the rate control settles
        // there anyway at 4444's rates, and skipping its search for it spares
        // three quarters of the encoder's time. ffmpeg passes on a frame about
        // every 5 ms and each takes some 20 ms to encode: four threads keep
        // up, more only crowd the workers rendering beside them.
        add({"-vf", bt709, "-c:v", "prores_ks", "-profile:v", "4444", "-q:v", "1", "-threads", "4", "-pix_fmt",
             "yuva444p10le", "-vendor", "apl0", "-f", "mov"});
    } else if (format == "webm") {
        // VP9 keeps alpha only in yuva420p, and only without alternate reference
        // frames; without them, frames held back for a look ahead change
        // nothing in the clip, and would only hold memory and keep a part from
        // encoding anything before its last frame is in.
        add({"-vf", bt709, "-c:v", "libvpx-vp9", "-pix_fmt", "yuva420p", "-crf", "30", "-b:v", "0", "-row-mt", "1",
             "-deadline", "good", "-cpu-used", "4", "-auto-alt-ref", "0", "-lag-in-frames", "0"});
        args.insert(args.end(), {"-threads", std::to_string(in.threads), "-f", "webm"});
    } else if (format == "mp4") {
        // No alpha: over black, on a canvas of even size as yuv420p needs.
        const std::string canvas = std::to_string((in.width + 1) / 2 * 2) + "x" + std::to_string((in.height + 1) / 2 * 2);
        args.insert(args.end(), {"-filter_complex", "color=c=black:s=" + canvas + ":r=" + in.rate +
                                                        "[bg];[bg][0:v]overlay=shortest=1," + bt709 + ",format=yuv420p"});
        add({"-c:v", "libx264", "-preset", "fast", "-crf", "18", "-pix_fmt", "yuv420p"});
        args.insert(args.end(), {"-threads", std::to_string(in.threads)});
        // The index goes to the front of the clip, which for parts is the joiner's.
        if (!in.part) add({"-movflags", "+faststart"});
        add({"-f", "mp4"});
    } else {
        // A palette of each frame's own colours, transparency kept as its one
        // clear entry. One palette for the whole clip would hold every frame
        // until the last had been seen; this holds one.
        add({"-filter_complex",
             "[0:v]split[a][b];[a]palettegen=reserve_transparent=1:stats_mode=single[p];"
             "[b][p]paletteuse=dither=sierra2_4a:alpha_threshold=128:new=1",
             "-f", "gif"});
    }
    args.push_back(output);
    return args;
}

std::vector<std::string> joinerArguments(const std::string& format, const std::string& output) {
    std::vector<std::string> args{"-v", "error", "-nostdin", "-y", "-protocol_whitelist", "file,pipe", "-f", "concat",
                                  "-safe", "0", "-i", "pipe:0", "-c", "copy"};
    if (format == "mp4") args.insert(args.end(), {"-movflags", "+faststart"});
    args.insert(args.end(), {"-f", format, output});  // each format is its muxer's name
    return args;
}

}  // namespace frames
