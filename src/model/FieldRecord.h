#pragma once
// A stored record lists its fields once, as
//   template <class Self, class Visitor>
//   static void fields(Self& self, Visitor&& field) { field("key", self.member); ... }
// in declaration order, with the JSON key of each member. JSON coding
// (JsonFields.h) and hashing (FieldHasher.h) run a visitor over that list,
// so a key is named in one place only.

namespace ostrel {

struct AnyFieldVisitor {
    template <class Value>
    void operator()(const char*, Value&) const
    {
    }
};

template <class T>
concept FieldRecord = requires(T& record) { T::fields(record, AnyFieldVisitor{}); };

} // namespace ostrel
