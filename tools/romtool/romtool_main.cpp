// romtool: writes test ROM images and changes their fields.
//
//   romtool build OUT [option...] [--part ID:TYPE:VERSION:FILE[:PROCESS]]...
//     --header-size N --device-id N --rom-version A.B.C.D --process-type N
//     --flags N --rotate N --encrypt --oem N --headers-only-span
//   romtool set IMAGE OFFSET VALUE        raw little-endian word, nothing sealed
//   romtool set-part IMAGE K FIELD VALUE  partition k's field at FIELD, sealed
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "rom_builder.h"

namespace {

int Usage() {
  fprintf(stderr,
          "usage: romtool build OUT [--header-size N] [--device-id N] [--rom-version A.B.C.D]\n"
          "         [--process-type N] [--flags N] [--rotate N] [--oem N] [--encrypt]\n"
          "         [--headers-only-span] [--part ID:TYPE:VERSION:FILE[:PROCESS]]...\n"
          "       romtool set IMAGE OFFSET VALUE\n"
          "       romtool set-part IMAGE K FIELD_OFFSET VALUE\n");
  return 2;
}

// Streams of our own (close-on-exec), not fstreams, which cannot ask for it.
bool ReadFile(const std::string &path, std::vector<uint8_t> *out) {
  FILE *in = fopen(path.c_str(), "rbe");
  if (!in) return false;
  out->clear();
  uint8_t buf[65536];
  for (size_t n; (n = fread(buf, 1, sizeof buf, in)) > 0;) out->insert(out->end(), buf, buf + n);
  bool read_all = !ferror(in);
  fclose(in);
  return read_all;
}

bool WriteFile(const std::string &path, const std::vector<uint8_t> &data) {
  FILE *out = fopen(path.c_str(), "wbe");
  if (!out) return false;
  bool written = fwrite(data.data(), 1, data.size(), out) == data.size();
  return fclose(out) == 0 && written;
}

uint32_t Number(const char *text) { return static_cast<uint32_t>(strtoul(text, nullptr, 0)); }

uint32_t Version(const char *text) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  sscanf(text, "%u.%u.%u.%u", &a, &b, &c, &d);
  return (a & 0xFF) << 24 | (b & 0xFF) << 16 | (c & 0xFF) << 8 | (d & 0xFF);
}

// ID:TYPE:VERSION:FILE[:PROCESS]
bool ParsePart(const std::string &text, romtool::PartitionPlan *part) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t colon; (colon = text.find(':', start)) != std::string::npos; start = colon + 1) {
    fields.push_back(text.substr(start, colon - start));
  }
  fields.push_back(text.substr(start));
  if (fields.size() < 4 || fields.size() > 5) return false;
  part->id = Number(fields[0].c_str());
  part->type = Number(fields[1].c_str());
  part->version = Version(fields[2].c_str());
  if (fields.size() == 5) part->process_type = Number(fields[4].c_str());
  return ReadFile(fields[3], &part->data);
}

int Build(int argc, char **argv) {
  romtool::ImagePlan plan;
  for (int i = 3; i < argc; i++) {
    std::string opt = argv[i];
    bool has_value = i + 1 < argc;
    if (opt == "--encrypt") {
      plan.encrypt_type = 1;
    } else if (opt == "--headers-only-span") {
      plan.rom_span_covers_data = false;
    } else if (!has_value) {
      return Usage();
    } else if (opt == "--header-size") {
      plan.header_size = Number(argv[++i]);
    } else if (opt == "--device-id") {
      plan.device_id = Number(argv[++i]);
    } else if (opt == "--rom-version") {
      plan.rom_version = Version(argv[++i]);
    } else if (opt == "--process-type") {
      plan.process_type = Number(argv[++i]);
    } else if (opt == "--flags") {
      plan.rom_flags = Number(argv[++i]);
    } else if (opt == "--rotate") {
      plan.rotate_count = static_cast<uint8_t>(Number(argv[++i]));
    } else if (opt == "--oem") {
      plan.oem_id = Number(argv[++i]);
    } else if (opt == "--part") {
      romtool::PartitionPlan part;
      if (!ParsePart(argv[++i], &part)) {
        fprintf(stderr, "romtool: bad partition %s\n", argv[i]);
        return 1;
      }
      plan.partitions.push_back(part);
    } else {
      return Usage();
    }
  }
  return WriteFile(argv[2], romtool::BuildImage(plan)) ? 0 : 1;
}

int Set(int argc, char **argv, bool partition) {
  if (argc != (partition ? 6 : 5)) return Usage();
  std::vector<uint8_t> image;
  if (!ReadFile(argv[2], &image)) return 1;
  if (partition) {
    romtool::Layout layout = romtool::ReadLayout(image);
    size_t k = Number(argv[3]);
    uint32_t field = Number(argv[4]);
    if (k >= layout.partition_header.size() || field > 40 || field % 4) return Usage();
    romtool::SetPartitionField(image, layout, k, field, Number(argv[5]));
  } else {
    uint64_t offset = Number(argv[3]);
    if (offset + 4 > image.size()) return Usage();
    romtool::PutU32(image, offset, Number(argv[4]));
  }
  return WriteFile(argv[2], image) ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) return Usage();
  std::string cmd = argv[1];
  if (cmd == "build") return Build(argc, argv);
  if (cmd == "set") return Set(argc, argv, false);
  if (cmd == "set-part") return Set(argc, argv, true);
  return Usage();
}
