// Structure checks of the demo's model files before the engine reads them.
// Irrlicht 1.8's loaders trust the sizes and offsets in a file: a B3D chunk
// that claims more bytes than there are makes its loader loop forever at the
// end of the file, and an MD2 header whose counts or offsets lie makes its
// loader read outside its buffers. A file these checks accept has every
// chunk inside its parent and the file, and every MD2 table inside the file
// with the indices of its triangles inside their tables.
#pragma once

#include <string>
#include <string_view>

// Empty when `bytes` is a well-formed B3D file; otherwise what is wrong.
std::string checkB3d(std::string_view bytes);

// Empty when `bytes` is a well-formed MD2 file; otherwise what is wrong.
std::string checkMd2(std::string_view bytes);

// Chooses the check by the file name's extension (.b3d, .md2; any letter
// case); files of other kinds pass unchecked.
std::string checkModel(std::string_view fileName, std::string_view bytes);
