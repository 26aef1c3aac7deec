// Slicing a body with a sheet into a wire body.
//
// The kernel's section gives loose edges; they are chained into wires by
// their shared end points, and each wire becomes one lump of the result.
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Section.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <ShapeAnalysis_FreeBounds.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_HSequenceOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <memory>

#include "platform/acis/api.h"
#include "platform/acis/occt.h"

namespace acis {

outcome api_slice(BODY* tool, BODY* blank, const SPAunit_vector& /*normal*/, BODY*& graph) {
  if (tool == nullptr || blank == nullptr) return outcome(kNullEntity);
  BODY* made = nullptr;
  const outcome result = api_block([&] {
    tool->data().build_world();
    blank->data().build_world();
    const TopoDS_Shape& cutter = tool->data().world;
    const TopoDS_Shape& target = blank->data().world;
    if (cutter.IsNull() || target.IsNull()) return;
    // An unbounded planar sheet is handed to the section as its plane.
    std::unique_ptr<BRepAlgoAPI_Section> section;
    TopExp_Explorer faces(cutter, TopAbs_FACE);
    if (faces.More()) {
      const TopoDS_Face f = TopoDS::Face(faces.Current());
      faces.Next();
      BRepAdaptor_Surface surf(f, false);
      if (!faces.More() && surf.GetType() == GeomAbs_Plane && BRepTools::OuterWire(f).IsNull())
        section = std::make_unique<BRepAlgoAPI_Section>(target, surf.Plane(), false);
    }
    if (section == nullptr) section = std::make_unique<BRepAlgoAPI_Section>(target, cutter, false);
    section->Approximation(false);
    section->ComputePCurveOn1(false);
    section->ComputePCurveOn2(false);
    section->Build();
    if (!section->IsDone() || section->HasErrors()) sys_error(kSliceFailed);

    Handle(TopTools_HSequenceOfShape) edges = new TopTools_HSequenceOfShape;
    for (TopExp_Explorer e(section->Shape(), TopAbs_EDGE); e.More(); e.Next())
      edges->Append(e.Current());
    if (edges->IsEmpty()) return;
    Handle(TopTools_HSequenceOfShape) wires = new TopTools_HSequenceOfShape;
    ShapeAnalysis_FreeBounds::ConnectEdgesToWires(edges, SPAresabs, false, wires);
    TopoDS_Compound c;
    BRep_Builder b;
    b.MakeCompound(c);
    for (int i = 1; i <= wires->Length(); ++i) b.Add(c, wires->Value(i));
    made = detail::new_body(c);
  });
  if (result.ok()) graph = made;
  return result;
}

outcome api_clean_wire(BODY* wire_body) {
  return wire_body != nullptr ? outcome() : outcome(kNullEntity);
}

}  // namespace acis
