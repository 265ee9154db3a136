#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Node;
class Sprite;
}  // namespace engine

namespace cubefill {

// Puts the colour-blind aid's symbols (board/colour_symbols.h) on the board's nodes. The cube, rounded
// cube and floor stud templates hold a child "symbol", a flat quad just above their top, switched off
// in the templates. On a cube it shows the colour's symbol in white framed in dark; on a floor marker
// it shows the symbol in the marker's colour framed in dark, in place of the round stud (whose own
// mesh and ring are hidden meanwhile). The symbols' pictures are drawn once, on first use, and live as
// long as the board.
class ColourSymbolDress {
  public:
    ColourSymbolDress();
    ~ColourSymbolDress();
    ColourSymbolDress(const ColourSymbolDress&) = delete;
    ColourSymbolDress& operator=(const ColourSymbolDress&) = delete;

    static constexpr const char* kChild = "symbol";

    // Switches a pooled node's symbol off and shows the node's own mesh (what a node is given out with).
    static void Off(engine::Node* node);
    // A cube of the picture in `colour`: its symbol, shown while `on`.
    void Cube(engine::Node* cube, const std::string& colour, bool on);
    // A floor marker's stud (on its plate) in `colour`: the symbol in that colour while `on`, else (or
    // for a colour without a symbol) the round stud with its ring where the floor needs one.
    void Marker(engine::Node* stud, const engine::Node* plate, const std::string& colour, bool on);
    // Shows (or hides) the symbol a cube was given.
    static void ShowOnCube(engine::Node* cube, bool on);
    // Gives `to` the symbol `from` shows, or none (a rounded cube making way for a square one).
    static void Copy(const engine::Node* from, engine::Node* to);
    // The symbol picture of a colour, null for a colour without one.
    engine::Sprite* Picture(const std::string& colour);

  private:
    std::vector<std::unique_ptr<engine::Sprite>> pictures_;
};

}  // namespace cubefill
