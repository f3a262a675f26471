/*
 * Encodes a synthesised signal into an Ogg Vorbis file with libvorbisenc, in an order the format
 * needs. The encoder is set up first, and its three header packets go into the Ogg stream and are
 * flushed onto their own pages before any audio. Samples are then pushed in chunks of at most 1024
 * frames, and each chunk is drained through analysis and bitrate management into pages. A final
 * zero-length write marks the end of the stream before the last flush.
 */
#include "audio_ogg.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace testsupport {

void WriteOgg(const std::string& path, int rate, int channels, double seconds,
              const OggSignal& signal) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) throw std::runtime_error("cannot write " + path);
  auto writePage = [out](const ogg_page& page) {
    std::fwrite(page.header, 1, size_t(page.header_len), out);
    std::fwrite(page.body, 1, size_t(page.body_len), out);
  };

  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, channels, rate, 0.6f) != 0)
    throw std::runtime_error("vorbis encoder refused the format");
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 1);

  ogg_packet header, headerComment, headerCode;
  vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &headerComment);
  ogg_stream_packetin(&stream, &headerCode);
  ogg_page page;
  while (ogg_stream_flush(&stream, &page)) writePage(page);

  auto drain = [&] {
    ogg_packet packet;
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page)) writePage(page);
      }
    }
  };

  // The sample count is rounded. For 1.5 s at 44100 Hz that is 66150 frames, written as 64 full
  // chunks and then one chunk of 614.
  const long total = std::lround(seconds * rate);
  for (long done = 0; done < total;) {
    const int n = int(std::min(1024L, total - done));
    float** buffer = vorbis_analysis_buffer(&dsp, n);
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < channels; ++c) buffer[c][i] = float(signal(double(done + i) / rate, c));
    vorbis_analysis_wrote(&dsp, n);
    drain();
    done += n;
  }
  // Writing zero samples tells the encoder the input is finished, so the next drain emits the last
  // packets and the end-of-stream page.
  vorbis_analysis_wrote(&dsp, 0);
  drain();
  while (ogg_stream_flush(&stream, &page)) writePage(page);

  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  std::fclose(out);
}

}  // namespace testsupport
