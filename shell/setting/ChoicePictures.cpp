/*
 * Registers the shared arrow and YES/NO button pictures as drawing callbacks in a resource table,
 * under the ids the header declares. Each lambda captures its small record by value, so it keeps
 * its own variant after the loop ends.
 */
#include "shell/setting/ChoicePictures.h"

#include "shell/setting/PagePictures.h"

namespace {

using kivo::BitmapCanvas;
using Palette = BitmapCanvas::Palette;
using Direction = BitmapCanvas::Direction;

void draw_arrow(BitmapCanvas& canvas, Direction direction, bool pressed)
{
    draw_button_face(canvas, pressed, 6);
    // A pressed face takes a white arrow and an up face the highlight colour, both drawn inside
    // the 42-pixel square.
    canvas.arrow({ 11, 9, 31, 33 }, direction, pressed ? Palette::white : Palette::highlight);
}

// A chosen answer is lit and ticked; the other one is plain; a pressed one has the pressed face.
void draw_answer(BitmapCanvas& canvas, std::u16string_view word, bool chosen, bool pressed)
{
    // A chosen answer gets the pressed face even when it is not pressed. Only the chosen,
    // unpressed answer gets the highlight fill and a black word, so chosen-and-pressed looks the
    // same as pressed.
    draw_button_face(canvas, pressed || chosen, 10);
    if (chosen && !pressed)
        canvas.fill_round_rect({ 4, 4, answer_button_width - 4, answer_button_height - 4 }, 8, Palette::highlight);
    canvas.label({ 0, 0, answer_button_width, answer_button_height }, word, chosen && !pressed ? Palette::black : Palette::white, 22, true);
}

} // namespace

void add_choice_pictures(kivo::ResourceTable& resources)
{
    struct Arrow {
        UINT picture;
        Direction direction;
        bool pressed;
    };
    // Each direction has two pictures: up and pressed.
    for (Arrow arrow : { Arrow { IDB_ARROW_LEFT_UP, Direction::Left, false }, Arrow { IDB_ARROW_LEFT_DOWN, Direction::Left, true },
             Arrow { IDB_ARROW_RIGHT_UP, Direction::Right, false }, Arrow { IDB_ARROW_RIGHT_DOWN, Direction::Right, true } }) {
        resources.add_bitmap(arrow.picture, arrow_button_size, arrow_button_size,
            [arrow](BitmapCanvas& canvas) { draw_arrow(canvas, arrow.direction, arrow.pressed); });
    }
    struct Answer {
        UINT picture;
        const char16_t* word;
        bool chosen;
        bool pressed;
    };
    // Each answer's three pictures share one word and differ in their flags; no entry is both
    // chosen and pressed.
    for (Answer answer : { Answer { IDB_YES_NOT_CHOSEN, u"是", false, false }, Answer { IDB_YES_CHOSEN, u"是", true, false },
             Answer { IDB_YES_DOWN, u"是", false, true }, Answer { IDB_NO_NOT_CHOSEN, u"否", false, false },
             Answer { IDB_NO_CHOSEN, u"否", true, false }, Answer { IDB_NO_DOWN, u"否", false, true } }) {
        resources.add_bitmap(answer.picture, answer_button_width, answer_button_height,
            [answer](BitmapCanvas& canvas) { draw_answer(canvas, answer.word, answer.chosen, answer.pressed); });
    }
}
