/*
 * Edits attributes across the header's four attribute objects. FindAttributes walks
 * forEachAttributeObject and collects each stream-0 match as an AttributeRef: the owning object,
 * the index and the place. SetAttribute and DeleteAttributes act through those refs and mark every
 * object they touch as changed, so RenderHeader rebuilds it instead of copying its raw bytes.
 * objectFor finds or creates the object for a place, and the Header Extension too when the place
 * needs it. It is called only after the refs are spent, because it can append to the vectors the
 * refs point into.
 */
#include "media/wma/AsfAttributes.h"

#include <algorithm>

namespace quillory::asf {

namespace {

// Upper bounds of the 16-bit and 32-bit length fields that the places store.
constexpr std::size_t kMax16 = 0xFFFF;
constexpr std::size_t kMax32 = 0xFFFFFFFFu;

bool sameName(QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Index 0 to 4 into kContentDescriptionNames, or -1. The index picks which of the five length
// fields the value takes when rendered.
int contentDescriptionSlot(QStringView name)
{
    for (int i = 0; i < 5; ++i)
        if (sameName(name, QStringView(kContentDescriptionNames[i])))
            return i;
    return -1;
}

// UTF-16 code units at two bytes each plus the two-byte terminator, as EncodeUtf16z writes them;
// "Title" gives 5 × 2 + 2 = 12.
std::size_t nameBytes(QStringView name) { return std::size_t(name.size()) * 2 + 2; }

// Only kinds from forEachAttributeObject reach here, so the default branch stands for Extended
// Content Description.
Place placeOf(ObjectKind k)
{
    switch (k) {
    case ObjectKind::ContentDescription:
        return Place::ContentDescription;
    case ObjectKind::Metadata:
        return Place::Metadata;
    case ObjectKind::MetadataLibrary:
        return Place::MetadataLibrary;
    default:
        return Place::ExtendedContent;
    }
}

// The outer loop over kinds puts every Content Description before any Extended Content
// Description, and so on. The inner loop looks one level into each Header Extension's children,
// which is where Metadata objects are recognised.
template <typename Fn>
void forEachAttributeObject(Header& header, Fn&& fn)
{
    // Presentation order: by kind first, then in file order.
    for (ObjectKind kind : {ObjectKind::ContentDescription, ObjectKind::ExtendedContentDescription,
                            ObjectKind::Metadata, ObjectKind::MetadataLibrary}) {
        for (Object& o : header.objects) {
            if (o.kind == kind)
                fn(o);
            if (o.kind == ObjectKind::HeaderExtension)
                for (Object& c : o.children)
                    if (c.kind == kind)
                        fn(c);
        }
    }
}

// Metadata and Metadata Library go into the first Header Extension. A new object gets the changed
// flag and an empty raw, so renderObject builds it from its fields.
Object& objectFor(Header& header, Place place)
{
    ObjectKind want = place == Place::ContentDescription ? ObjectKind::ContentDescription
                                                         : ObjectKind::ExtendedContentDescription;
    if (place == Place::MetadataLibrary || place == Place::Metadata) {
        want = place == Place::Metadata ? ObjectKind::Metadata : ObjectKind::MetadataLibrary;
        Object* ext = nullptr;
        for (Object& o : header.objects)
            if (o.kind == ObjectKind::HeaderExtension) {
                ext = &o;
                break;
            }
        // A new extension has an empty reserved, so renderObject writes the default reserved GUID
        // and word for it.
        if (!ext) {
            Object made;
            made.guid = guids::kHeaderExtension;
            made.kind = ObjectKind::HeaderExtension;
            made.changed = true;
            header.objects.push_back(std::move(made));
            ext = &header.objects.back();
        }
        for (Object& c : ext->children)
            if (c.kind == want)
                return c;
        Object made;
        made.guid = want == ObjectKind::Metadata ? guids::kMetadata : guids::kMetadataLibrary;
        made.kind = want;
        made.changed = true;
        ext->changed = true;
        ext->children.push_back(std::move(made));
        return ext->children.back();
    }
    for (Object& o : header.objects)
        if (o.kind == want)
            return o;
    Object made;
    made.guid = want == ObjectKind::ContentDescription ? guids::kContentDescription
                                                       : guids::kExtendedContentDescription;
    made.kind = want;
    made.changed = true;
    header.objects.push_back(std::move(made));
    return header.objects.back();
}

// Only BOOL values are reshaped: any nonzero byte means true. For example, {0,0,1,0} stored in a
// Metadata place becomes {1,0}, and in Extended Content it becomes {1,0,0,0}.
Bytes valueFor(Place place, StoredType type, Bytes value)
{
    if (type == StoredType::Bool) {
        std::size_t width = place == Place::ExtendedContent ? 4 : 2;
        bool on = std::any_of(value.begin(), value.end(), [](std::uint8_t b) { return b != 0; });
        value.assign(width, 0);
        value[0] = on ? 1 : 0;
    }
    return value;
}

} // namespace

std::vector<AttributeRef> FindAttributes(Header& header, QStringView name)
{
    std::vector<AttributeRef> refs;
    forEachAttributeObject(header, [&](Object& o) {
        Place place = placeOf(o.kind);
        for (std::size_t i = 0; i < o.attributes.size(); ++i) {
            const Attribute& a = o.attributes[i];
            if (a.stream == 0 && sameName(a.name, name))
                refs.push_back({&o, i, place});
        }
    });
    return refs;
}

// FindAttributes takes a non-const header but changes nothing. The pointer stays valid only until
// the header's attribute vectors change.
const Attribute* FindFirstAttribute(const Header& header, QStringView name)
{
    auto refs = FindAttributes(const_cast<Header&>(header), name);
    return refs.empty() ? nullptr : &refs.front().get();
}

// Content Description takes only its five names, as strings, and needs no name length because the
// slot implies the name. A 70000-byte value fails every 16-bit place and fits only the Metadata
// Library.
bool FitsIn(Place place, QStringView name, StoredType type, std::size_t valueBytes)
{
    switch (place) {
    case Place::ContentDescription:
        return contentDescriptionSlot(name) >= 0 && type == StoredType::String && valueBytes <= kMax16;
    case Place::ExtendedContent:
    case Place::Metadata:
        return type != StoredType::Guid && valueBytes <= kMax16 && nameBytes(name) <= kMax16;
    case Place::MetadataLibrary:
        return valueBytes <= kMax32 && nameBytes(name) <= kMax16;
    }
    return false;
}

bool SetAttribute(Header& header, const QString& name, StoredType type, Bytes value)
{
    std::vector<AttributeRef> refs = FindAttributes(header, name);
    // SIZE_MAX means nothing is kept; 0 means refs[0] stays where it is and gets the new value.
    std::size_t firstKept = SIZE_MAX;
    if (!refs.empty() && FitsIn(refs.front().place, name, type, value.size()))
        firstKept = 0;

    // The Metadata place is never chosen for a new attribute; Library is the last resort when both
    // 16-bit places refuse.
    Place newPlace = Place::MetadataLibrary;
    if (firstKept == SIZE_MAX) {
        if (FitsIn(Place::ContentDescription, name, type, value.size()))
            newPlace = Place::ContentDescription;
        else if (FitsIn(Place::ExtendedContent, name, type, value.size()))
            newPlace = Place::ExtendedContent;
        else if (!FitsIn(Place::MetadataLibrary, name, type, value.size()))
            return false;
    }

    if (firstKept == 0) {
        AttributeRef first = refs.front();
        Attribute& a = first.get();
        a.type = type;
        // Clearing raw makes renderAttributes encode the record from its fields rather than copy
        // the old bytes.
        a.value = valueFor(first.place, type, std::move(value));
        a.raw.clear();
        first.object->changed = true;
    }
    // Drop the others of the name (and the first when it could not stay), from the
    // back of each object so that the remaining indices hold.
    for (std::size_t i = refs.size(); i-- > 0;) {
        // The refs of one object are contiguous and ascending, so erasing from the back leaves the
        // earlier indices valid.
        if (i == firstKept)
            continue;
        AttributeRef r = refs[i];
        r.object->attributes.erase(r.object->attributes.begin() + std::ptrdiff_t(r.index));
        r.object->changed = true;
    }
    if (firstKept == 0)
        return true;

    // Reached only when nothing was kept; by now every old occurrence of the name has been erased.
    Object& target = objectFor(header, newPlace);
    Attribute a;
    // slot is -1 unless the place is Content Description, and FitsIn chose that place only for a
    // name with a slot. The stored name then takes the table's spelling.
    int slot = contentDescriptionSlot(name);
    a.name = newPlace == Place::ContentDescription ? QString::fromUtf16(kContentDescriptionNames[slot]) : name;
    a.type = type;
    a.value = valueFor(newPlace, type, std::move(value));
    target.attributes.push_back(std::move(a));
    target.changed = true;
    return true;
}

// Returns 0 and leaves the header untouched when no stream-0 attribute has the name.
std::size_t DeleteAttributes(Header& header, QStringView name)
{
    std::vector<AttributeRef> refs = FindAttributes(header, name);
    // From the back, so that the indices of the earlier ones in an object hold.
    for (std::size_t i = refs.size(); i-- > 0;) {
        AttributeRef r = refs[i];
        r.object->attributes.erase(r.object->attributes.begin() + std::ptrdiff_t(r.index));
        r.object->changed = true;
    }
    return refs.size();
}

} // namespace quillory::asf
