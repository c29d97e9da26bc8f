// The button's face arithmetic without a window: preset table, gradient rows
// kept as text, the raised and pressed frames, the custom colour split and the
// layout figures.

#include "QuavButton_c.h"
#include "QuavFace.h"
#include "QuavPresets.h"

#include <QTest>
#include <cmath>

using namespace fadewell;

namespace {
// Keeps the strokes in the order they were drawn, so a test can check positions in the list as
// well as values.
struct Recorder
{
    QList<FaceStroke> strokes;
    // The returned function holds a pointer to this Recorder. The Recorder must therefore stay in
    // place and outlive the last call through the sink.
    StrokeSink sink()
    {
        return [this](const FaceStroke &s) { strokes.append(s); };
    }
};

// Row y of a gradient from top to bottom over h twip rows, one component,
// before rounding.
double idealComponent(int top, int bottom, int y, int h)
{
    // Multiplying before dividing makes the last row come out exactly at bottom: for 240 to 160
    // over 390 rows, row 389 gives 240 - 389 * 80.0 / 389 = 160. The height must be at least 2,
    // since 1 would divide by zero.
    return top - y * double(top - bottom) / (h - 1);
}

// The running value travels as 15-digit text, so where the ideal value is an
// exact half it may land on either side of it.
bool componentMatches(int actual, double ideal)
{
    // Both neighbours pass only for an exact half: 161.5 accepts 161 and 162, while 161.4 accepts
    // 161 alone. The comparison with 0.5 is exact because such a half has an exact binary form.
    if (ideal - std::floor(ideal) == 0.5)
        return actual == int(std::floor(ideal)) || actual == int(std::ceil(ideal));
    return actual == int(std::nearbyint(ideal));
}

// Packs the components with red in the lowest byte: rgb(126, 128, 0) is 126 + 256 * 128 = 32894.
// The components are not range-checked, so a value above 255 would carry into the next one.
qint32 rgb(int r, int g, int b)
{
    return r + 256 * g + 65536 * b;
}

// One panel of width w and height h (twips) as the button paints it: one line
// per twip row from the top colour to the bottom colour, then the raised
// frame. A row whose colour fails is not drawn.
void paintPanel(QuavButtonState &s, double w, double h, const StrokeSink &draw)
{
    // RunGradient also changes the state: it writes the step texts and leaves paintRow behind, and
    // tests read both after painting.
    const auto rows = RunGradient(s, h);
    for (std::size_t y = 0; y < rows.size(); ++y) {
        // The index goes on counting past a row without a colour, so the rows after it keep their
        // own height on the panel.
        if (rows[y]) {
            const double row = static_cast<double>(y);
            draw({FaceStroke::Kind::Line, 0, row, w, row, *rows[y]});
        }
    }
    // The frame comes last so that it lies over the gradient. This order is also what lets
    // gradientRows cut the frame off the end of the list.
    PaintFrame(s, w, h, false, draw);
}

// State as a button holds it after the Custom colour properties were set.
QuavButtonState customState(qint32 top, qint32 bottom, qint32 light, qint32 dark)
{
    QuavButtonState s;
    // The split delivers text such as &HE5, not numbers, and the state keeps the components in
    // that form.
    const ColourSplit t = SplitBackColor(top);
    const ColourSplit b = SplitBackColor(bottom);
    s.customRedTop = t.red;
    s.customGreenTop = t.green;
    s.customBlueTop = t.blue;
    s.customRedBottom = b.red;
    s.customGreenBottom = b.green;
    s.customBlueBottom = b.blue;
    // Edge colours are held as decimal text, so 0xF5F5F5 becomes 16119285. The components above
    // are hex text instead.
    s.borderTopText = QString::number(light);
    s.borderBottomText = QString::number(dark);
    // This sets only the inputs. The caller still has to run SelectPreset, which takes the custom
    // values over into the fields that painting uses.
    s.Appearance = QuavButton_c::Custom;
    return s;
}

// The gradient rows of a panel: the Line strokes before the frame.
QList<FaceStroke> gradientRows(const QList<FaceStroke> &strokes, int frameStrokes)
{
    // The frame is cut off by count and not by kind, because its inner lines are Line strokes too.
    // The caller must pass the number of frame strokes really drawn, which is 3 when both edge
    // colours are set.
    return strokes.mid(0, strokes.size() - frameStrokes);
}
} // namespace

// Each slot ending in _data fills the table for the slot of the same name, which then runs once
// per row. The tests build their own QuavButtonState, so no result depends on the order of the
// slots.
class TestQuavFace : public QObject
{
    Q_OBJECT
private slots:
    void presetTable_data();
    void presetTable();
    void gradientEnds_data();
    void gradientEnds();
    void customBeforeColours();
    void selectionOutsideRange();
    void degenerateHeights_data();
    void degenerateHeights();
    void runningColourRounding_data();
    void runningColourRounding();
    void frames_data();
    void frames();
    void splitBackColor_data();
    void splitBackColor();
    void padLeft_data();
    void padLeft();
    void layout_data();
    void layout();
    void layoutWidthZero();
};

void TestQuavFace::presetTable_data()
{
    // The column names are the keys that QFETCH looks up in presetTable, so both places must
    // change together, including the types.
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("topColour");
    QTest::addColumn<int>("bottomColour");
    QTest::addColumn<int>("caption");
    QTest::addColumn<int>("light");
    QTest::addColumn<int>("dark");
    // The hex columns of the colour chart (&HBBGGRR), typed independently of the table.
    QTest::newRow("Flat") << 0 << "Flat" << 0x808080 << 0x808080 << 0xFFFFFF << 0xE0E0E0
                          << 0x606060;
    // Read the digits as blue, green, red: the top colour 0x80A0A0 has blue 80, green A0 and red
    // A0.
    QTest::newRow("Autumn") << 1 << "Autumn" << 0x80A0A0 << 0x406060 << 0xC0F0F0 << 0xB0D0D0
                            << 0x608080;
    QTest::newRow("Spring") << 2 << "Spring" << 0x60A080 << 0x004020 << 0x80F0C0 << 0x90D0B0
                            << 0x406060;
    QTest::newRow("Summer") << 3 << "Summer" << 0x4060D0 << 0x000040 << 0x40A0F0 << 0x7090D0
                            << 0x102040;
    // The caption colour 0x804040 is 8405056 in decimal, the figure selectionOutsideRange expects
    // after selecting Winter.
    QTest::newRow("Winter") << 4 << "Winter" << 0xF0F0F0 << 0x806060 << 0x804040 << 0xF08080
                            << 0x802040;
    QTest::newRow("Purple") << 5 << "Purple" << 0xA090A0 << 0x400040 << 0xC0C0C0 << 0x908090
                            << 0x402040;
    QTest::newRow("Pink") << 6 << "Pink" << 0xA0A0D0 << 0x707080 << 0x202080 << 0xC0C0F0
                          << 0x8080A0;
    QTest::newRow("Blue") << 7 << "Blue" << 0xA08070 << 0x402020 << 0xFFFFFF << 0xD05050
                          << 0x802020;
    QTest::newRow("Yellow") << 8 << "Yellow" << 0x80F0F0 << 0x20A0A0 << 0x206000 << 0x80FFFF
                            << 0x208080;
    QTest::newRow("Brown") << 9 << "Brown" << 0x60A0F0 << 0x203080 << 0x20F0A0 << 0x2080F0
                           << 0x104080;
    // The spelling of the name is part of the check, as it is compared with the table's text
    // letter by letter.
    QTest::newRow("GrayOrang") << 10 << "GrayOrang" << 0xFFFFFF << 0xCCCCCC << 0x0080FF << 0x2080F0
                               << 0x104080;
    QTest::newRow("NeonBlue") << 11 << "NeonBlue" << 0xFFCC22 << 0x444444 << 0xFFFFFF << 0xF3CD69
                              << 0x6B5007;
    QTest::newRow("NeonGreen") << 12 << "NeonGreen" << 0xCCCC22 << 0x444444 << 0xFFFFFF << 0xBFBB0D
                               << 0x525805;
    QTest::newRow("HardGray") << 13 << "HardGray" << 0x777777 << 0x111111 << 0xFFFFFF << 0xC0C0C0
                              << 0x404040;
    // The last preset with a row of its own. Custom is left out because its colours come from
    // properties and not from a fixed row.
    QTest::newRow("SoftGray") << 14 << "SoftGray" << 0xEEEEEE << 0xAAAAAA << 0x000000 << 0xC0C0C0
                              << 0x404040;
}

// Selecting a preset writes its row; the first and last gradient rows of a
// panel are its top and bottom colours.
void TestQuavFace::presetTable()
{
    QFETCH(int, value);
    QFETCH(QString, name);
    QFETCH(int, topColour);
    QFETCH(int, bottomColour);
    QFETCH(int, caption);
    QFETCH(int, light);
    QFETCH(int, dark);

    // QVERIFY leaves the function on a null result, so the name is not read through a null
    // pointer.
    const Preset *preset = FindPreset(value);
    QVERIFY(preset);
    QCOMPARE(QString::fromLatin1(preset->name), name);

    QuavButtonState s;
    s.Appearance = value;
    SelectPreset(s);
    // The caption colour is a number while the edges are decimal text: for Yellow the light edge
    // 0x80FFFF is expected as 8454143.
    QCOMPARE(s.presetForeColor, caption);
    QCOMPARE(s.lightEdgeColor, QString::number(light));
    QCOMPARE(s.darkEdgeColor, QString::number(dark));

    Recorder rec;
    // The size of the caption panel at the design size in layout_data: 2610 - 390 = 2220 wide and
    // 390 high.
    paintPanel(s, 2220, 390, rec.sink());
    const auto rows = gradientRows(rec.strokes, 3);
    // One row per twip of height: 393 strokes less the 3 of the frame. A row without a colour
    // would make the count too small.
    QCOMPARE(rows.size(), 390);
    QCOMPARE(rows.first().colour, topColour);
    QCOMPARE(rows.last().colour, bottomColour);
}

void TestQuavFace::gradientEnds_data()
{
    QTest::addColumn<int>("appearance");
    QTest::addColumn<int>("height");
    // Red falls from 240 to 160 here, a step of 80 / 389, which has no finite decimal form. The
    // rounding error of the step text then adds up over the rows, and the check must still hold at
    // the last one.
    QTest::newRow("Yellow 390") << int(QuavButton_c::Yellow) << 390;
    QTest::newRow("Yellow 600") << int(QuavButton_c::Yellow) << 600;
    // Top and bottom are equal, so each row must keep 128 in all three components.
    QTest::newRow("Flat 390") << int(QuavButton_c::Flat) << 390;
    // Red rises from 34 to 68 while green and blue fall, so both signs of the step are covered.
    // Row 127 also gives an exact half: blue is 255 - 127 * 187 / 254 = 161.5, the case
    // componentMatches allows for.
    QTest::newRow("NeonBlue 255") << int(QuavButton_c::NeonBlue) << 255;
}

// Every row has top - y * (top - bottom) / (H - 1) per component, whatever
// the height, although the running values travel as text.
void TestQuavFace::gradientEnds()
{
    QFETCH(int, appearance);
    QFETCH(int, height);
    const Preset *p = FindPreset(appearance);
    QuavButtonState s;
    s.Appearance = appearance;
    SelectPreset(s);
    Recorder rec;
    paintPanel(s, 1000, height, rec.sink());
    const auto rows = gradientRows(rec.strokes, 3);
    QCOMPARE(rows.size(), height);
    for (int y = 0; y < height; ++y) {
        const FaceStroke &row = rows[y];
        // With the row count already checked, y1 equal to the index shows that no row is missing,
        // doubled or out of order.
        QCOMPARE(row.y1, double(y));
        QCOMPARE(row.x2, 1000.0);
        // Takes the colour apart from the low byte up, giving red, green, blue: the same order as
        // the two arrays below, so that one index serves all three.
        const int got[3] = {row.colour & 0xFF, (row.colour >> 8) & 0xFF, (row.colour >> 16) & 0xFF};
        const int tops[3] = {p->redTop, p->greenTop, p->blueTop};
        const int bottoms[3] = {p->redBottom, p->greenBottom, p->blueBottom};
        for (int i = 0; i < 3; ++i) {
            const double ideal = idealComponent(tops[i], bottoms[i], y, height);
            QVERIFY2(componentMatches(got[i], ideal),
                     qPrintable(QStringLiteral("row %1 component %2: %3 for %4")
                                    .arg(y)
                                    .arg(i)
                                    .arg(got[i])
                                    .arg(ideal)));
        }
    }
    // The row counter ends one past the last row drawn, which is row height - 1.
    QCOMPARE(s.paintRow, double(height));
}

// Custom before its colour properties were set: the components are empty, so
// no row is drawn and, with empty edge texts, no frame either.
void TestQuavFace::customBeforeColours()
{
    QuavButtonState s;
    s.Appearance = QuavButton_c::Flat;
    SelectPreset(s);
    Recorder flat;
    paintPanel(s, 2220, 390, flat.sink());
    // Painting Flat has filled the step text. Keeping a copy makes it possible to tell a kept
    // value from a newly written one.
    const QString oldRedStep = s.redStep;

    // The same state is used again on purpose: the empty custom components must replace those of
    // Flat, or the old face would still be painted.
    s.Appearance = QuavButton_c::Custom;
    SelectPreset(s);
    QCOMPARE(s.redTop, QString());
    QCOMPARE(s.presetForeColor, 0);
    Recorder rec;
    paintPanel(s, 2220, 390, rec.sink());
    // Neither the 390 rows nor any of the 3 frame strokes has a valid colour, and each is left out
    // without an error.
    QVERIFY(rec.strokes.isEmpty());
    QCOMPARE(s.redStep, oldRedStep); // a failed step keeps its old value

    // Edges already set draw even without components.
    s.borderTopText = QStringLiteral("16119285");
    s.Appearance = QuavButton_c::Custom;
    // Selecting again is what carries the new border text into the edge colour that PaintFrame
    // draws with.
    SelectPreset(s);
    Recorder edges;
    paintPanel(s, 2220, 390, edges.sink());
    // Only the rectangle appears, because in the raised look it takes the light edge. The two
    // inner lines need the dark edge, whose text is still empty.
    QCOMPARE(edges.strokes.size(), 1);
    QCOMPARE(edges.strokes.first().kind, FaceStroke::Kind::Box);
    QCOMPARE(edges.strokes.first().colour, 16119285);

    // With the defaults that a new button gets, rows run from E5E5E5 to 808080.
    QuavButtonState c = customState(0xE5E5E5, 0x808080, 0xF5F5F5, 0x505050);
    SelectPreset(c);
    Recorder custom;
    paintPanel(c, 2220, 390, custom.sink());
    const auto rows = gradientRows(custom.strokes, 3);
    QCOMPARE(rows.size(), 390);
    QCOMPARE(rows.first().colour, 0xE5E5E5);
    QCOMPARE(rows.last().colour, 0x808080);
    // Indexes 0 to 389 are gradient rows, so 390 is the frame's rectangle in the light colour and
    // 391 its first inner line in the dark one.
    QCOMPARE(custom.strokes[390].colour, 0xF5F5F5);
    QCOMPARE(custom.strokes[391].colour, 0x505050);
    QCOMPARE(c.presetForeColor, 0);

    // Equal custom colours give a uniform face.
    QuavButtonState u = customState(0x336699, 0x336699, 0, 0);
    // The three components differ (red 99, green 66, blue 33), so mixing up their order would show
    // even though the face is uniform.
    SelectPreset(u);
    Recorder uniform;
    paintPanel(u, 100, 390, uniform.sink());
    for (const auto &row : gradientRows(uniform.strokes, 3))
        QCOMPARE(row.colour, 0x336699);
}

// A value outside 0-15 selects nothing: the preset applied last stays.
void TestQuavFace::selectionOutsideRange()
{
    // The values lie just above the range, just below it and far outside.
    for (const qint32 outside : {16, -1, 1000}) {
        QuavButtonState s;
        s.Appearance = QuavButton_c::Winter;
        SelectPreset(s);
        // A copy by value, taken before the second selection, so it keeps Winter's texts whatever
        // that selection does to s.
        const QuavButtonState before = s;
        s.Appearance = outside;
        SelectPreset(s);
        QCOMPARE(s.presetForeColor, 8405056);
        QCOMPARE(s.redTop, before.redTop);
        QCOMPARE(s.blueBottom, before.blueBottom);
        QCOMPARE(s.lightEdgeColor, before.lightEdgeColor);
        QVERIFY(!FindPreset(outside));
    }
}

void TestQuavFace::degenerateHeights_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("rows");
    // With no height there is no gradient row, and the step is not checked for this case.
    QTest::newRow("0") << 0 << 0;
    // One row: the step divides by zero and keeps its previous text.
    QTest::newRow("1") << 1 << 1;
    // The divisor is 1, so the step is the whole difference: red goes from 240 to 160 in one step
    // of 80.
    QTest::newRow("2") << 2 << 2;
}

void TestQuavFace::degenerateHeights()
{
    QFETCH(int, height);
    QFETCH(int, rows);
    QuavButtonState s;
    s.Appearance = QuavButton_c::Yellow;
    SelectPreset(s);
    // A marker that no Yellow step at these heights equals. If it is still there after painting,
    // the step was not written.
    s.redStep = QStringLiteral("7");
    Recorder rec;
    paintPanel(s, 500, height, rec.sink());
    // The frame is drawn at these small heights too, which is why 3 strokes are still taken off.
    QCOMPARE(gradientRows(rec.strokes, 3).size(), rows);
    if (height == 1)
        QCOMPARE(s.redStep, QStringLiteral("7"));
    if (height == 2)
        QCOMPARE(s.redStep, QStringLiteral("80"));
    // Row 0 has the plain top colour, since the step counts only from the next row on. Without the
    // condition, height 0 would compare a frame stroke instead.
    if (rows > 0)
        QCOMPARE(rec.strokes.first().colour, 0x80F0F0);
}

void TestQuavFace::runningColourRounding_data()
{
    QTest::addColumn<QString>("red");
    QTest::addColumn<QString>("green");
    QTest::addColumn<QString>("blue");
    QTest::addColumn<int>("colour"); // -1: no colour
    // The halves go to the even neighbour: 126.5 to 126, 127.5 to 128 and 0.5 to 0. Rounding
    // halves up would give 127, 128 and 1.
    QTest::newRow("halves to even") << "126.5"
                                    << "127.5"
                                    << "0.5" << rgb(126, 128, 0);
    // Custom components arrive as &H text from SplitBackColor, so the running value must be
    // readable in that form as well: E5 is 229 and FF is 255.
    QTest::newRow("hex text") << "&HE5"
                              << "&H00"
                              << "&HFF" << rgb(229, 0, 255);
    // A tiny remainder below zero, as repeated subtraction can leave, must round to 0 and not
    // count as a negative component.
    QTest::newRow("tiny negative") << "-1.4210854715202E-14"
                                   << "0"
                                   << "0" << 0;
    // One bad component is enough to lose the whole colour, although green and blue are valid
    // here.
    QTest::newRow("empty") << ""
                           << "1"
                           << "1" << -1;
    QTest::newRow("not a number") << "x"
                                  << "1"
                                  << "1" << -1;
    // The component is refused and not clamped to 255. Packed as it is, 256 would turn into a
    // green of 1.
    QTest::newRow("above 255") << "256"
                               << "0"
                               << "0" << -1;
}

void TestQuavFace::runningColourRounding()
{
    QFETCH(QString, red);
    QFETCH(QString, green);
    QFETCH(QString, blue);
    QFETCH(int, colour);
    QuavButtonState s;
    // These three texts are the only fields set, so the result cannot come from a preset or a
    // step.
    s.redNow = red;
    s.greenNow = green;
    s.blueNow = blue;
    const auto c = RunningColour(s);
    // The marker for no colour has to be negative, because 0 is a valid result: black, as in the
    // tiny negative row.
    if (colour < 0)
        QVERIFY(!c);
    else
        QCOMPARE(c, std::optional<tk::OleColor>(colour));
}

void TestQuavFace::frames_data()
{
    QTest::addColumn<bool>("pressed");
    QTest::addColumn<int>("outline");
    QTest::addColumn<int>("lines");
    // Yellow's light edge is 0x80FFFF and its dark edge 0x208080. Raised puts the light one on the
    // rectangle and the dark one on the lines.
    QTest::newRow("raised") << false << 0x80FFFF << 0x208080;
    QTest::newRow("pressed") << true << 0x208080 << 0x80FFFF;
}

// The frame: rectangle (0,0)-(W-1,H-1), then lines at H-10 and W-10; the
// pressed look exchanges the two colours.
void TestQuavFace::frames()
{
    QFETCH(bool, pressed);
    QFETCH(int, outline);
    QFETCH(int, lines);
    QuavButtonState s;
    s.Appearance = QuavButton_c::Yellow;
    SelectPreset(s);
    Recorder rec;
    // The frame is painted alone, without gradient rows, so the recorder must hold exactly the
    // three strokes expected below.
    PaintFrame(s, 2220, 390, pressed, rec.sink());
    // For W = 2220 and H = 390: 2219 and 389 are one less, 380 is 390 - 10 and 2210 is 2220 - 10.
    // The horizontal line runs over the full width, while the vertical one ends at 380, where it
    // meets the horizontal one. The order of the strokes is compared too.
    const QList<FaceStroke> want{
        {FaceStroke::Kind::Box, 0, 0, 2219, 389, outline},
        {FaceStroke::Kind::Line, 0, 380, 2220, 380, lines},
        {FaceStroke::Kind::Line, 2210, 0, 2210, 380, lines},
    };
    QCOMPARE(rec.strokes, want);
}

void TestQuavFace::splitBackColor_data()
{
    // The hex text holds blue, green, red from left to right. Its first four digits are the
    // blueGreen column and its last two are red.
    QTest::addColumn<int>("colour");
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("blueGreen");
    QTest::addColumn<QString>("red");
    QTest::addColumn<QString>("green");
    QTest::addColumn<QString>("blue");
    QTest::newRow("E5E5E5") << 15066597 << "E5E5E5"
                            << "E5E5"
                            << "&HE5"
                            << "&HE5"
                            << "&HE5";
    // The plain hex text FF is filled up with zeros to six digits. Without them the cuts for green
    // and blue would find no digits.
    QTest::newRow("pure red") << 255 << "0000FF"
                              << "0000"
                              << "&HFF"
                              << "&H00"
                              << "&H00";
    // Three different components show which digits go where: 12 is blue, 34 green and 56 red.
    QTest::newRow("blue green") << 0x123456 << "123456"
                                << "1234"
                                << "&H56"
                                << "&H34"
                                << "&H12";
    // The eight digits 80000005 are cut to the right six, so the high byte is lost and the index 5
    // is read as a red of 05. No system palette is consulted.
    QTest::newRow("system colour") << int(0x80000005u) << "000005"
                                   << "0000"
                                   << "&H05"
                                   << "&H00"
                                   << "&H00";
    QTest::newRow("zero") << 0 << "000000"
                          << "0000"
                          << "&H00"
                          << "&H00"
                          << "&H00";
    // A negative colour is read by its bits: FFFFFFFF cut to six digits is white.
    QTest::newRow("minus one") << -1 << "FFFFFF"
                               << "FFFF"
                               << "&HFF"
                               << "&HFF"
                               << "&HFF";
}

void TestQuavFace::splitBackColor()
{
    QFETCH(int, colour);
    QFETCH(QString, hex);
    QFETCH(QString, blueGreen);
    QFETCH(QString, red);
    QFETCH(QString, green);
    QFETCH(QString, blue);
    const ColourSplit split = SplitBackColor(colour);
    // The two intermediate texts are compared before the components, so a failure shows at which
    // stage of the split the value went wrong.
    QCOMPARE(split.hex, hex);
    QCOMPARE(split.hexBlueGreen, blueGreen);
    QCOMPARE(split.red, red);
    QCOMPARE(split.green, green);
    QCOMPARE(split.blue, blue);
}

void TestQuavFace::padLeft_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("result");
    // The result has the length of the mask: its first four characters, then the two of the text.
    QTest::newRow("short") << "FF"
                           << "000000"
                           << "0000FF";
    QTest::newRow("exact") << "ABCDEF"
                           << "000000"
                           << "ABCDEF";
    // Eight characters against a mask of six lose the two on the left, the opposite of cutting a
    // text at its end.
    QTest::newRow("long keeps the right end") << "80000005"
                                              << "000000"
                                              << "000005";
    QTest::newRow("empty") << ""
                           << "000000"
                           << "000000";
    // The mask has 3 characters and the text 1, so the first 2 of the mask are used: ab and then
    // 7. A mask of equal characters could not show which end they come from.
    QTest::newRow("mask characters from its left") << "7"
                                                   << "abc"
                                                   << "ab7";
}

void TestQuavFace::padLeft()
{
    QFETCH(QString, text);
    QFETCH(QString, mask);
    QFETCH(QString, result);
    QCOMPARE(PadLeft(text, mask), result);
}

void TestQuavFace::layout_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("captionHeight");
    QTest::addColumn<double>("iconWidth");
    QTest::addColumn<double>("iconHeight");
    QTest::addColumn<double>("captionPanelWidth");
    QTest::addColumn<double>("captionTop");
    QTest::addColumn<double>("iconLeft");
    QTest::addColumn<double>("iconTop");
    // The caption panel gets 2610 - 390 = 2220, the caption top is (390 - 195) / 2 = 97.5 and the
    // icon is inset by (390 - 240) / 2 = 75.
    QTest::newRow("design size") << 2610.0 << 390.0 << 195.0 << 240.0 << 240.0 << 2220.0 << 97.5
                                 << 75.0 << 75.0;
    QTest::newRow("taller caption")
        << 2610.0 << 390.0 << 300.0 << 240.0 << 240.0 << 2220.0 << 45.0 << 75.0 << 75.0;
    // The icon stays centred and is not clamped to 0: (390 - 600) / 2 = -105 and (390 - 480) / 2 =
    // -45.
    QTest::newRow("icon larger than its panel")
        << 2610.0 << 390.0 << 195.0 << 600.0 << 480.0 << 2220.0 << 97.5 << -105.0 << -45.0;
    // The difference 300 - 390 would be -90, so the panel width stops at 0. An icon of size 0 sits
    // at the middle, 390 / 2 = 195.
    QTest::newRow("narrower than tall")
        << 300.0 << 390.0 << 195.0 << 0.0 << 0.0 << 0.0 << 97.5 << 195.0 << 195.0;
    // Height 0 still gives a layout, unlike width 0. The caption panel takes the full width and
    // the caption top is (0 - 195) / 2 = -97.5.
    QTest::newRow("height 0") << 2610.0 << 0.0 << 195.0 << 0.0 << 0.0 << 2610.0 << -97.5 << 0.0
                              << 0.0;
}

void TestQuavFace::layout()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(double, captionHeight);
    QFETCH(double, iconWidth);
    QFETCH(double, iconHeight);
    QFETCH(double, captionPanelWidth);
    QFETCH(double, captionTop);
    QFETCH(double, iconLeft);
    QFETCH(double, iconTop);
    const auto l = ComputeLayout(width, height, captionHeight, iconWidth, iconHeight);
    QVERIFY(l);
    // The icon panel is a square with the button's height as its side, and the caption panel
    // starts where it ends. These figures follow from the height, so they need no columns of their
    // own.
    QCOMPARE(l->iconPanelWidth, height);
    QCOMPARE(l->iconPanelHeight, height);
    QCOMPARE(l->captionPanelLeft, height);
    QCOMPARE(l->captionPanelWidth, captionPanelWidth);
    QCOMPARE(l->captionPanelHeight, height);
    // The caption's left inset is the same in every row of the table, whatever the sizes.
    QCOMPARE(l->captionLeft, 100.0);
    QCOMPARE(l->captionTop, captionTop);
    QCOMPARE(l->iconLeft, iconLeft);
    QCOMPARE(l->iconTop, iconTop);
}

void TestQuavFace::layoutWidthZero()
{
    // A width of 0 gives no layout at all, so a caller has to test the result before reading it.
    QVERIFY(!ComputeLayout(0, 390, 195, 10, 10));
}

// No application object is created, so nothing in these tests may build a widget or wait for
// events.
QTEST_APPLESS_MAIN(TestQuavFace)
#include "tst_quavface.moc"
