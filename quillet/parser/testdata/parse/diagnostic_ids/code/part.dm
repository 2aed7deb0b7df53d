/obj/part
