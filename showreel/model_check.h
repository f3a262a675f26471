// Structure checks of the demo's model files before the engine reads them.
// Irrlicht 1.8's loaders trust what a file says: a B3D chunk that claims
// more bytes than there are makes its loader loop forever at the end of the
// file, a weight or triangle naming a vertex that was never read makes it
// read outside its tables, and an MD2 header whose counts or offsets lie
// makes its loader read outside its buffers. The checks walk a file as the
// engine does (for B3D, only the chunks the engine reads where they stand)
// and accept it only when every size, count and number in it that the
// engine follows stays inside what it has read, every value it keeps is a
// finite number, and the engine will not refuse the file halfway.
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
