// Class `orderNumber`: façade and dispatch table.
#include "vexlan256/ordernumber.hpp"

#include "classes/classes.hpp"
#include "utilities/order_number.hpp"

namespace vexlan256 {

const ClassInfo& orderNumberClass() {
  static const ClassInfo info = [] {
    ClassBuilder<orderNumber> b(u"orderNumber", u"{780360FF-5622-4567-8F38-26E105DFB397}",
                                u"{17B4A7B5-743B-4211-A062-4CDBDA300E99}");
    b.Method(u"GetOrderId", {}, VarType::String,
             [](orderNumber& self, Args&) { return Variant(self.GetOrderId()); });
    return b.Build();
  }();
  return info;
}

const ClassInfo& orderNumber::Class() const { return orderNumberClass(); }

Text orderNumber::GetOrderId() { return utilities::NewOrderId(); }

}  // namespace vexlan256
