// The tunes as Ogg Vorbis, so that a browser plays them.
#include <vorbis/vorbisenc.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "export/writers.h"

namespace exporter {

// Encodes one tune as mono Ogg Vorbis held in a string. Samples pass in blocks to the Vorbis
// analyser, its packets go into an Ogg stream, and flushPages appends the finished pages to the
// result. The three header packets must go in before the audio. A rate of zero or less, no
// samples, or a refused encoder setup gives an empty string.
std::string EncodeOgg(const Tune& tune) {
  if (tune.rate <= 0 || tune.samples.empty()) return {};
  vorbis_info vi;
  vorbis_info_init(&vi);
  // Mono, a low quality: the mixer's output is 8-bit already.
  if (vorbis_encode_init_vbr(&vi, 1, tune.rate, 0.1f) != 0) {
    vorbis_info_clear(&vi);
    return {};
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "TITLE", tune.name.c_str());
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  // A serial number from the name keeps the file the same for the same tune.
  uint32_t serial = 0;
  for (unsigned char c : tune.name) serial = serial * 31u + c;
  ogg_stream_init(&os, static_cast<int>(serial & 0x7fffffff));

  std::string out;
  ogg_page og;
  ogg_packet op;
  auto flushPages = [&](bool all) {
    while (all ? ogg_stream_flush(&os, &og) : ogg_stream_pageout(&os, &og)) {
      out.append(reinterpret_cast<const char*>(og.header), size_t(og.header_len));
      out.append(reinterpret_cast<const char*>(og.body), size_t(og.body_len));
    }
  };
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  // Forces the headers out, so that the first audio packet starts on a fresh page, as Vorbis in
  // Ogg requires.
  flushPages(true);

  constexpr size_t kBlock = 4096;
  size_t at = 0;
  bool ended = false;
  while (!ended) {
    size_t n = std::min(kBlock, tune.samples.size() - at);
    // 10000 samples go in as 4096, 4096 and 1808; the fourth pass has n == 0, which tells the
    // encoder that the stream ends.
    if (n == 0) {
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buffer = vorbis_analysis_buffer(&vd, int(n));
      for (size_t i = 0; i < n; ++i) buffer[0][i] = tune.samples[at + i] / 32768.0f;
      vorbis_analysis_wrote(&vd, int(n));
      at += n;
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        flushPages(false);
        if (ogg_page_eos(&og)) ended = true;
      }
    }
    if (n == 0) ended = true;
  }
  flushPages(true);
  // Cleared in reverse order of set-up: the analyser state refers to vi, so vi goes last.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

}  // namespace exporter
