// Error codes of the routing graph files, the block cache and the graph set.
// Every operation of these answers 0 or one of these values.
#pragma once

inline constexpr int kGraphBadArgument = -2;        // a count or kind outside its range
inline constexpr int kGraphOpenFailed = -101;       // the file could not be opened
inline constexpr int kGraphNotOpen = -103;          // the reader has no open file
inline constexpr int kGraphDamaged = -104;          // read, checksum, index or unpacking failure
inline constexpr int kGraphWrongKind = -105;        // wrong magic or mark: not this kind of file
inline constexpr int kGraphWrongVersion = -106;     // another format version
inline constexpr int kGraphNoGraph = -107;          // the map set holds no graph data file
inline constexpr int kGraphNoBlock = -108;          // no graph file or no block for a key
inline constexpr int kGraphBlockUnreadable = -202;  // the block could not be read
inline constexpr int kGraphNoSlot = -203;           // no slot could be obtained for the block
inline constexpr int kGraphBadElement = -109;       // element number 0: no element
inline constexpr int kGraphNoCache = -110;          // the graph manager has no block cache
inline constexpr int kGraphPartMissing = -111;      // the element is in a block's missing second part
inline constexpr int kExpandNoFile = -501;          // no hierarchy file for the graph
inline constexpr int kExpandNoEntry = -502;         // no hierarchy block holds the entry
