// The traits of text input shared by text fields, text views and key-input
// views, with the platform's values: keyboard type, return key,
// correction and capitalization, and when a side view or the clear button
// shows.
#pragma once

namespace platform::ui {

enum class KeyboardType {
    Default = 0,
    ASCIICapable = 1,
    NumbersAndPunctuation = 2,
    URL = 3,
    NumberPad = 4,
    PhonePad = 5,
    NamePhonePad = 6,
    EmailAddress = 7,
    DecimalPad = 8,
    Twitter = 9,
    WebSearch = 10,
    ASCIICapableNumberPad = 11,
};

enum class ReturnKeyType {
    Default = 0,
    Go = 1,
    Google = 2,
    Join = 3,
    Next = 4,
    Route = 5,
    Search = 6,
    Send = 7,
    Yahoo = 8,
    Done = 9,
    EmergencyCall = 10,
    Continue = 11,
};

enum class AutocorrectionType { Default = 0, No = 1, Yes = 2 };
enum class AutocapitalizationType { None = 0, Words = 1, Sentences = 2, AllCharacters = 3 };

// When a text field's left view, right view or clear button shows.
enum class TextFieldViewMode { Never = 0, WhileEditing = 1, UnlessEditing = 2, Always = 3 };

enum class TextBorderStyle { None = 0, Line = 1, Bezel = 2, RoundedRect = 3 };

}  // namespace platform::ui
